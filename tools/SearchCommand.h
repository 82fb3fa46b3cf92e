// The search command: the documents of both registers that a text search finds, on the terminal or into a file.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addSearchCommand(CLI::App& tool);

} // namespace docreg::tool
