// docreg-db upgrade: adds to a database made by an earlier version what the current one needs.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addUpgradeCommand(CLI::App& tool);

} // namespace docreg::tool
