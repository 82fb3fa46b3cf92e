// Recognising the old format's database files, so that no engine mistakes one for its own.
#pragma once

#include <filesystem>
#include <string>

namespace docreg {

/// Whether the file begins as a Jet (Access .mdb) or its successor's (.accdb) database does.
bool isJetDatabaseFile(const std::filesystem::path& file);

/// The error for a Jet file where a database of this program was expected: says what the file is and gives the
/// docreg-db command that converts it, with the line that then names the new file in options.ini.
std::string jetFileMessage(const std::filesystem::path& file);

} // namespace docreg
