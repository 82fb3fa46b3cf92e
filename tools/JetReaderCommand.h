// The hidden command that docreg-db runs in a process of its own to read a Jet file for import.
#pragma once

#include "tools/ToolCommand.h"

#include <string>
#include <vector>

namespace docreg::tool {

CommandRunner addJetReaderCommand(CLI::App& tool);

/// The command that starts this program as a Jet file's reader (the file and the code page follow).
std::vector<std::string> jetReaderCommand();

} // namespace docreg::tool
