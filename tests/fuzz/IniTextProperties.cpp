// What holds for the bytes of any options.ini: the value is read, found absent or refused with a DatabaseError; a
// value is one line without a NUL; one read from UTF-16 is well-formed UTF-8; and a file reads the same in UTF-8 and
// in UTF-16 of either byte order with its byte-order mark, as Notepad's "Unicode" saves it.
#include "db/DatabaseError.h"
#include "db/Text.h"
#include "store/IniFile.h"
#include "tests/fuzz/FuzzTargets.h"

#include <optional>
#include <vector>

namespace docreg::test {
namespace {

/// The length of the UTF-8 sequence this byte leads; 0 for a byte that leads none.
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

/// The code points of well-formed UTF-8 (no overlong form, surrogate or value beyond U+10FFFF); nothing otherwise.
std::optional<std::vector<char32_t>> codePoints(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = sequenceLength(lead);
        if (length == 0 || i + length > text.size())
            return std::nullopt;
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            cp = cp << 6 | (next & 0x3F);
        }
        constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kShortest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        out.push_back(cp);
        i += length;
    }
    return out;
}

std::string utf16WithByteOrderMark(const std::vector<char32_t>& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    auto unit = [&](char32_t u) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    for (char32_t cp : text) {
        if (cp < 0x10000) {
            unit(cp);
        } else {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return bytes;
}

/// The code points of well-formed UTF-16 (every surrogate in its pair, an even number of bytes); nothing otherwise.
std::optional<std::vector<char32_t>> codePointsOfUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    auto unitAt = [&](size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    std::vector<char32_t> out;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const char32_t unit = unitAt(i);
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return std::nullopt;
        if (unit < 0xD800 || unit > 0xDBFF) {
            out.push_back(unit);
            continue;
        }
        if (i + 2 >= bytes.size())
            return std::nullopt;
        const char32_t low = unitAt(i + 2);
        if (low < 0xDC00 || low > 0xDFFF)
            return std::nullopt;
        out.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
    }
    return out;
}

std::string utf8Of(const std::vector<char32_t>& text) {
    std::string out;
    for (char32_t cp : text)
        appendUtf8(out, cp);
    return out;
}

/// What the program makes of the file: the value, nothing, or the message of the error.
struct Reading {
    std::optional<std::string> value;
    std::string error;
    bool operator==(const Reading&) const = default;
};

Reading read(std::string_view bytes) {
    try {
        return {readIniText(bytes, "Options", "ConnectionString", "options.ini"), {}};
    } catch (const DatabaseError& e) {
        require(std::string_view(e.what()).find("'options.ini'") != std::string_view::npos,
                std::string("the error does not name the file: ") + e.what());
        return {std::nullopt, e.what()};
    }
}

} // namespace

void checkIniText(std::string_view input) {
    const Reading reading = read(input);
    const bool utf16 = input.starts_with("\xFF\xFE") || input.starts_with("\xFE\xFF");
    if (reading.value) {
        require(reading.value->find('\0') == std::string::npos, "the value holds a NUL");
        require(reading.value->find('\n') == std::string::npos, "the value runs over a line break");
        if (utf16)
            require(codePoints(*reading.value).has_value(), "a value read from UTF-16 is not well-formed UTF-8");
    }
    if (utf16) {
        const bool bigEndian = input.starts_with("\xFE\xFF");
        std::optional<std::vector<char32_t>> points = codePointsOfUtf16(input.substr(2), bigEndian);
        // A text that starts with U+FEFF again would lose it as a byte-order mark in UTF-8.
        if (points && (points->empty() || points->front() != 0xFEFF))
            require(read(utf8Of(*points)) == reading, "the file reads differently from the same text in UTF-8");
        return;
    }
    std::string_view text = input;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::optional<std::vector<char32_t>> points = codePoints(text);
    if (!points)
        return;
    for (bool bigEndian : {false, true})
        require(read(utf16WithByteOrderMark(*points, bigEndian)) == reading,
                std::string("the file saved as UTF-16 ") + (bigEndian ? "big-endian" : "little-endian") +
                    " reads differently");
}

} // namespace docreg::test
