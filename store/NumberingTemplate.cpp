// Reading a numbering template field by field, and filling one in.
#include "store/NumberingTemplate.h"

#include "db/Text.h"
#include "store/Schema.h"

#include <algorithm>
#include <stdexcept>

namespace docreg {
namespace {

// Turns the template a clerk types into a compact pattern with one marker byte per field, and
// expands such a pattern into a finished index. The parser walks the text byte by byte, copying
// literals and passing each braced field to a helper that appends its marker or records the
// padding. A broken rule ends the parse with an exception, so a caller never gets a half-read
// pattern. Formatting relies on the marker bytes standing only for fields, which the parser
// ensures.
[[noreturn]] void refuse(const std::string& message) {
    throw std::invalid_argument(message);
}

/// The field between the braces at `position` (in characters, from 1, for the message).
void readField(std::string_view field, size_t position, NumberingPattern& out, bool& hasNumber) {
    std::string shown = "«{" + std::string(field) + "}»";
    if (field == "ГГГГ" || field == "ГГ") {
        out.pattern += field == "ГГГГ" ? kYearMarker : kShortYearMarker;
        out.hasYear = true;
        return;
    }
    if (field != "N" && !field.starts_with("N:"))
        refuse("Неизвестное поле " + shown + " в позиции " + std::to_string(position) +
               ": в шаблоне бывают {ГГГГ}, {ГГ}, {N} и {N:4}. Фигурную скобку как текст пишут дважды: {{ или }}.");
    // The flag belongs to the caller and lasts for the whole template, so a second number is
    // refused wherever it stands, while the year may be repeated.
    if (hasNumber)
        refuse("Номер указан в шаблоне дважды (" + shown + " в позиции " + std::to_string(position) + ").");
    hasNumber = true;
    out.pattern += kNumberMarker;
    if (field == "N")
        return;
    std::string_view digits = field.substr(2);
    int width = 0;
    for (char c : digits) {
        // Testing the width before it grows keeps a long run of digits from overflowing: it
        // reaches at most 209 before the next digit stops the loop.
        if (c < '0' || c > '9' || width > kMaxNumberPadding) {
            width = -1;
            break;
        }
        width = width * 10 + (c - '0');
    }
    if (digits.empty() || width < 1 || width > kMaxNumberPadding)
        refuse("Ширина номера в " + shown + " должна быть числом от 1 до " + std::to_string(kMaxNumberPadding) + ".");
    out.padding = width;
}

} // namespace

NumberingPattern parseNumberingTemplate(std::string_view text, bool yearly) {
    if (text.empty())
        refuse("Шаблон пуст: в нём нужен хотя бы номер {N}.");
    NumberingPattern out;
    bool hasNumber = false;
    size_t literal = 0; ///< characters of literal text, for the length of the index
    size_t i = 0;
    // Offsets are in bytes but messages count characters: in "Вх}" the brace is at byte 4,
    // reported as position 3.
    auto positionOf = [&text](size_t byte) { return utf8Length(text.substr(0, byte)) + 1; };
    while (i < text.size()) {
        char c = text[i];
        // Bytes below 0x20 include the three markers, so one typed as text would later be replaced
        // by a year or number.
        if (static_cast<unsigned char>(c) < 0x20)
            refuse("В шаблоне не может быть управляющих символов (позиция " + std::to_string(positionOf(i)) + ").");
        // Doubled braces are tested before a field is opened, so "{{{N}}}" with number 7 gives
        // "{7}".
        if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
            out.pattern += '{';
            ++literal;
            i += 2;
            continue;
        }
        if (c == '}') {
            if (i + 1 < text.size() && text[i + 1] == '}') {
                out.pattern += '}';
                ++literal;
                i += 2;
                continue;
            }
            refuse("Лишняя «}» в позиции " + std::to_string(positionOf(i)) + ": скобку как текст пишут дважды: }}.");
        }
        if (c == '{') {
            size_t close = text.find('}', i + 1);
            size_t nextOpen = text.find('{', i + 1);
            // Another opening brace before the closing one means this field was never closed.
            if (close == std::string_view::npos || nextOpen < close)
                refuse("Скобка «{» в позиции " + std::to_string(positionOf(i)) +
                       " не закрыта: поле пишут как {N}, а скобку как текст — дважды: {{.");
            readField(text.substr(i + 1, close - i - 1), positionOf(i), out, hasNumber);
            i = close + 1;
            continue;
        }
        out.pattern += c;
        // UTF-8 continuation bytes are copied but not counted, so a Cyrillic letter adds one
        // character.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++literal;
        ++i;
    }
    if (!hasNumber)
        refuse("В шаблоне нет номера: добавьте {N} или {N:4}.");
    if (yearly && !out.hasYear)
        refuse("Нумерация начинается заново каждый год, поэтому в шаблоне нужен год: {ГГГГ} или {ГГ}.");
    // At least ten digits are reserved for the number: "Вх-{ГГГГ}/{N:4}" comes to 4 + 4 + 10 = 18
    // characters.
    size_t longest = literal + 4 * std::count(out.pattern.begin(), out.pattern.end(), kYearMarker) +
                     2 * std::count(out.pattern.begin(), out.pattern.end(), kShortYearMarker) +
                     std::max<size_t>(out.padding, 10);
    if (longest > size_t(kRegIndexSize))
        refuse("Шаблон слишком длинный: индекс должен умещаться в " + std::to_string(kRegIndexSize) + " знаков.");
    return out;
}

std::string formatRegIndex(const NumberingPattern& pattern, int year, int64_t number) {
    std::string digits = std::to_string(number);
    // Padding only lengthens: with width 4, 7 becomes "0007" and 12345 stays whole.
    if (digits.size() < size_t(pattern.padding))
        digits.insert(0, size_t(pattern.padding) - digits.size(), '0');
    std::string fourDigits = std::to_string(year);
    // Cutting the text keeps a leading zero, so 2005 gives "05".
    std::string twoDigits = fourDigits.size() >= 2 ? fourDigits.substr(fourDigits.size() - 2) : fourDigits;
    std::string out;
    for (char c : pattern.pattern) {
        if (c == kYearMarker)
            out += fourDigits;
        else if (c == kShortYearMarker)
            out += twoDigits;
        else if (c == kNumberMarker)
            out += digits;
        else
            out += c;
    }
    return out;
}

} // namespace docreg
