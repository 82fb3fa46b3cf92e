// docreg-db copy: the registers of one database copied into a new one, on either engine.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addCopyCommand(CLI::App& tool);

} // namespace docreg::tool
