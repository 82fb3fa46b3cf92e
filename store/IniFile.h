// Reading one value from an ini file the way the Windows profile functions do.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace docreg {

/// The value of `key` in `[section]`: section and key matched without regard to case, the first match
/// wins, blanks around the value trimmed and one pair of enclosing quotes removed. Lines of any length;
/// ';' starts a comment only at the start of a line; a UTF-8 byte-order mark is skipped. Nothing when
/// the file, the section or the key is absent. The file is only read.
std::optional<std::string> readIniString(const std::filesystem::path& file, std::string_view section,
                                         std::string_view key);

} // namespace docreg
