// The SQLite engine's internals: what is checked of a database file before SQLite opens it, and how a new one is
// made.
#pragma once

#include <filesystem>
#include <string>

namespace docreg {

/// The file's absolute name, or an empty one where the working folder cannot be told.
std::string absoluteName(const std::filesystem::path& file);

/// SQLite takes file names in UTF-8 on every platform.
std::string utf8Path(const std::filesystem::path& file);

/// What would make the file fail only later, at the first save, is said at open, in the user's words.
void checkOpenable(const std::filesystem::path& file);

/// A new, empty file that only its owner may read and write; an existing one is refused.
void createOwnerOnlyFile(const std::filesystem::path& file);

} // namespace docreg
