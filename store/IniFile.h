// Reading one value from an ini file the way the Windows profile functions do.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace docreg {

/// The value of `key` in `[section]`: section and key matched without regard to case, the first match
/// wins, blanks around the value trimmed and one pair of enclosing quotes removed. Lines of any length;
/// ';' starts a comment only at the start of a line. The text is UTF-8 (a byte-order mark is skipped) or,
/// after its byte-order mark, UTF-16 in either byte order, as Notepad's "Unicode" saves it. Nothing when
/// the file, the section or the key is absent. The file is only read.
///
/// A file that exists but cannot be read (a folder of that name, no permission) and a value holding a NUL
/// character are DatabaseErrors naming the file: neither may quietly stand for "no value".
std::optional<std::string> readIniString(const std::filesystem::path& file, std::string_view section,
                                         std::string_view key);

/// The same for the ini text itself; `source` names it in messages.
std::optional<std::string> readIniText(std::string_view content, std::string_view section, std::string_view key,
                                       std::string_view source);

} // namespace docreg
