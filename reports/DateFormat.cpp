// Reading a date pattern into its fields, and writing dates and spreadsheet number formats from them.
#include "reports/DateFormat.h"

#include "db/Text.h"

#include <algorithm>

namespace docreg {
namespace {

// Turns a date pattern, in quoted letters or in percent conversions, into a list of pieces, then
// replays that list to write a date or a spreadsheet number format. Both parsers build the same
// kind of pieces and give nothing as soon as they meet a field they cannot hold, so a finished
// format consists of numeric days, months, years and literal text. Writing therefore has no
// failure path of its own. The format does not change after parsing, so one object can write many
// dates.
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// Characters a spreadsheet's number format shows as they are; any other text goes in double quotes.
bool isPlainInSpreadsheet(char c) {
    return c == '.' || c == '/' || c == '-' || c == ' ' || c == ',';
}

} // namespace

// Joins neighbouring text into one piece, so formats that write the same compare equal however
// their text was given: "dd'.'MM" and "dd.MM" both become day, ".", month.
void DateFormat::appendText(std::vector<Piece>& pieces, std::string_view text) {
    if (pieces.empty() || pieces.back().field != Field::Text)
        pieces.push_back(Piece{});
    pieces.back().text += text;
}

std::optional<DateFormat> DateFormat::ofPattern(std::string_view pattern, char32_t zeroDigit) {
    std::vector<Piece> pieces;
    auto addText = [&](std::string_view text) { appendText(pieces, text); };
    // The loop header does not advance `i`; each branch must move it past what it has read.
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (c == '\'') {
            // Quoted text up to the closing quote, where '' is a quote; '' outside quotes is one too.
            std::string quoted;
            size_t j = i + 1;
            for (; j < pattern.size(); ++j) {
                if (pattern[j] == '\'') {
                    if (j + 1 < pattern.size() && pattern[j + 1] == '\'') {
                        quoted += '\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                quoted += pattern[j];
            }
            // An empty pair of quotes stands for one quote, while 'o''clock' gives o'clock.
            // Without a closing quote the text runs to the end of the pattern, and `i` then lies
            // past the end, which stops the loop.
            addText(j == i + 1 && j < pattern.size() ? "'" : quoted);
            i = j + 1;
            continue;
        }
        // Taken byte by byte: the bytes of a UTF-8 character outside ASCII are no ASCII letters,
        // and appendText puts them together again in order.
        if (!isAsciiLetter(c)) {
            addText(pattern.substr(i, 1));
            ++i;
            continue;
        }
        // The length of the run picks the field: "dd" is a day of at least two digits, "MMM" or
        // "yyy" refuses the whole pattern.
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        i += run;
        if ((c == 'd' || c == 'M') && run <= 2)
            pieces.push_back(Piece{c == 'd' ? Field::Day : Field::Month, static_cast<int>(run), {}});
        else if (c == 'y' && (run == 2 || run == 4))
            pieces.push_back(Piece{Field::Year, static_cast<int>(run), {}});
        else
            return std::nullopt;
    }
    return DateFormat(std::move(pieces), zeroDigit);
}

std::optional<DateFormat> DateFormat::ofStrftime(std::string_view format) {
    std::vector<Piece> pieces;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            appendText(pieces, format.substr(i, 1));
            continue;
        }
        // Steps from the percent sign to its conversion; a format that ends in a lone "%" is
        // refused.
        if (++i == format.size())
            return std::nullopt;
        // glibc's flag for a number without its leading zero.
        bool unpadded = format[i] == '-';
        if (unpadded && ++i == format.size())
            return std::nullopt;
        switch (format[i]) {
        case 'd':
            pieces.push_back(Piece{Field::Day, unpadded ? 1 : 2, {}});
            break;
        case 'e':
            pieces.push_back(Piece{Field::Day, 1, {}});
            break;
        case 'm':
            pieces.push_back(Piece{Field::Month, unpadded ? 1 : 2, {}});
            break;
        case 'y':
            pieces.push_back(Piece{Field::Year, 2, {}});
            break;
        case 'Y':
            pieces.push_back(Piece{Field::Year, 4, {}});
            break;
        case 'D':
        case 'F': {
            if (unpadded)
                return std::nullopt;
            // Goes one level deep only, as neither spelled-out format holds %D or %F. The result
            // can be dereferenced because both use conversions handled in this switch.
            const DateFormat spelledOut = *ofStrftime(format[i] == 'D' ? "%m/%d/%y" : "%Y-%m-%d");
            for (const Piece& piece : spelledOut.pieces_)
                if (piece.field == Field::Text)
                    appendText(pieces, piece.text);
                else
                    pieces.push_back(piece);
            break;
        }
        case '%':
            if (unpadded)
                return std::nullopt;
            appendText(pieces, "%");
            break;
        default:
            return std::nullopt;
        }
    }
    return DateFormat(std::move(pieces), U'0');
}

// Built at the first call and kept until the program ends, so the reference can serve as a default
// argument.
const DateFormat& DateFormat::russian() {
    static const DateFormat format = *ofPattern("dd.MM.yyyy");
    return format;
}

// Collects the digits from the last to the first, then pads: 5 with two digits gives '5', '0',
// written as "05". `digits` is a minimum, so 12 with one digit stays "12". The value must not be
// negative.
void DateFormat::appendNumber(std::string& out, int value, int digits) const {
    char decimal[12];
    int length = 0;
    // The body runs at least once, so that zero still writes a digit.
    do {
        decimal[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && length < static_cast<int>(sizeof decimal));
    for (int i = length; i < digits; ++i)
        decimal[length++] = '0';
    if (zeroDigit_ == U'0') {
        std::reverse(decimal, decimal + length);
        out.append(decimal, static_cast<size_t>(length));
        return;
    }
    // Other digits may take several bytes in UTF-8, so reversing bytes would break them; they are
    // encoded one at a time from the highest down.
    for (int i = length - 1; i >= 0; --i)
        appendUtf8(out, zeroDigit_ + static_cast<char32_t>(decimal[i] - '0'));
}

void DateFormat::append(std::string& out, const DateTime& date) const {
    for (const Piece& piece : pieces_) {
        switch (piece.field) {
        case Field::Text:
            out += piece.text;
            break;
        case Field::Day:
            appendNumber(out, date.day, piece.digits);
            break;
        case Field::Month:
            appendNumber(out, date.month, piece.digits);
            break;
        case Field::Year:
            // 2005 in two digits becomes 5, which the padding turns into "05".
            appendNumber(out, piece.digits == 2 ? date.year % 100 : date.year, piece.digits);
            break;
        }
    }
}

std::string DateFormat::text(const DateTime& date) const {
    std::string out;
    append(out, date);
    return out;
}

// Text that needs quotes gathers in `quoted` and is flushed before anything else is written, which
// keeps the order. The pattern "dd 'de' MM" becomes dd "de" mm.
std::string DateFormat::spreadsheetFormat() const {
    std::string format;
    std::string quoted;
    auto flushQuoted = [&] {
        if (!quoted.empty())
            format += '"' + quoted + '"';
        quoted.clear();
    };
    for (const Piece& piece : pieces_) {
        if (piece.field != Field::Text) {
            flushQuoted();
            char letter = piece.field == Field::Day ? 'd' : piece.field == Field::Month ? 'm' : 'y';
            format.append(static_cast<size_t>(piece.digits), letter);
            continue;
        }
        for (char c : piece.text) {
            if (isPlainInSpreadsheet(c) || c == '"') {
                flushQuoted();
                // A double quote cannot stand within quotes: a backslash shows it.
                format += c == '"' ? "\\\"" : std::string(1, c);
            } else {
                quoted += c;
            }
        }
    }
    // Text at the end of the pattern has no field after it to flush it.
    flushQuoted();
    return format;
}

} // namespace docreg
