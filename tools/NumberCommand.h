// docreg-db number: gives the documents a register held before its numbering rule an index by that rule.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addNumberCommand(CLI::App& tool);

} // namespace docreg::tool
