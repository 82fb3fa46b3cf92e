// Case folding and small parsing helpers.
#include "db/Text.h"

#include <charconv>

namespace docreg {
namespace {

// Folds case, encodes code points, trims and parses integers; the functions share no state. Two
// notions of case live side by side: equalsIgnoreCase compares byte by byte through asciiLower,
// while foldCase decodes each UTF-8 sequence, passes the code point through lowerCodePoint and
// writes it back with appendUtf8. Malformed UTF-8 is no error here: foldCase copies it byte for
// byte.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

char32_t lowerCodePoint(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z')
        return cp + 32;
    // 0xD7 is the multiplication sign; shifted by 32 it would turn into the division sign, 0xF7.
    if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7))
        return cp + 32;
    if (cp >= 0x410 && cp <= 0x42F) // А..Я
        return cp + 32;
    // These capitals have their small letters 80 further on, not 32: Ё is 0x401 and ё is 0x451.
    if (cp >= 0x400 && cp <= 0x40F) // Ѐ..Џ, Ё among them
        return cp + 80;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    // One append of the whole sequence: the text search's tokenizer appends every letter of every saved text here.
    char bytes[4];
    size_t length = 0;
    if (cp < 0x80) {
        bytes[length++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Ж, 0x416, becomes 0xC0 | 0x10 and 0x80 | 0x16, the bytes D0 96.
        bytes[length++] = static_cast<char>(0xC0 | (cp >> 6));
        bytes[length++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        bytes[length++] = static_cast<char>(0xE0 | (cp >> 12));
        bytes[length++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[length++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // foldCase never gets here, as it copies four-byte sequences undecoded.
        bytes[length++] = static_cast<char>(0xF0 | (cp >> 18));
        bytes[length++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        bytes[length++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[length++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    out.append(bytes, length);
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

std::string foldCase(std::string_view text) {
    std::string out;
    // Every pair in lowerCodePoint encodes to equally many bytes, so the result is exactly as long
    // as the input.
    out.reserve(text.size());
    // The bounds test comes first, so a sequence cut off at the end of the text counts as
    // malformed instead of being read past.
    auto continuation = [&](size_t at) { return at < text.size() && (text[at] & 0xC0) == 0x80; };
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        size_t length = 0;
        if (c < 0x80) {
            cp = c;
            length = 1;
        } else if ((c & 0xE0) == 0xC0 && continuation(i + 1)) {
            cp = ((c & 0x1F) << 6) | (text[i + 1] & 0x3F);
            // The bytes C1 81 would decode to 0x41; without this test they would fold to a plain
            // "a" and match it.
            length = cp >= 0x80 ? 2 : 0;
        } else if ((c & 0xF0) == 0xE0 && continuation(i + 1) && continuation(i + 2)) {
            cp = ((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            length = cp >= 0x800 ? 3 : 0;
        }
        if (length == 0) {
            // Four-byte sequences and malformed bytes (a lead byte without its continuation, an overlong form)
            // pass through as they are, so they compare only with themselves.
            out += text[i++];
            continue;
        }
        appendUtf8(out, lowerCodePoint(cp));
        i += length;
    }
    return out;
}

// Counts the bytes that are not continuation bytes: "Иван" is 8 bytes and gives 4.
size_t utf8Length(std::string_view text) {
    size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

std::string_view trim(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t start = text.find_first_not_of(blanks);
    // Past this point a non-blank character exists, so the search from the end cannot fail.
    if (start == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(blanks);
    return text.substr(start, end - start + 1);
}

std::optional<int64_t> parseInteger(std::string_view text) {
    // from_chars accepts a minus but no plus, so the plus is dropped here; "+-5" must be refused
    // at once or it would parse as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: "12a" parses without error but stops early, and 9223372036854775808
    // is read to its end but is out of range.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace docreg
