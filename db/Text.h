// Small text helpers shared by the store: case-insensitive names and values, UTF-8 lengths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace docreg {

/// ASCII case-insensitive equality, for field, table, section and key names.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

/// Lower-cases ASCII, Latin-1 and Cyrillic letters of UTF-8 text, so that user values
/// ("Иванов", "иванов") compare without regard to case.
std::string foldCase(std::string_view text);
/// The lower-case letter of one code point, as foldCase folds it; any other code point as it is.
char32_t lowerCodePoint(char32_t cp);

/// Appends the code point in UTF-8.
void appendUtf8(std::string& out, char32_t cp);

/// Number of Unicode characters in UTF-8 text.
size_t utf8Length(std::string_view text);

std::string_view trim(std::string_view text);

/// A whole decimal integer (optional sign, digits, nothing else); nothing otherwise.
std::optional<int64_t> parseInteger(std::string_view text);

} // namespace docreg
