// docreg-db run by the tool tests as a user runs it, and the files it leaves in a folder.
#pragma once

#include "tests/common/ProgramRun.h"

#include <filesystem>
#include <string>
#include <vector>

namespace docreg::test {

/// Runs docreg-db with `arguments`.
ProgramRun runTool(std::vector<std::string> arguments);
/// Runs docreg-db with the arguments split at blanks.
ProgramRun runTool(const std::string& arguments);

/// The names of the files in `dir`, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& dir);

} // namespace docreg::test
