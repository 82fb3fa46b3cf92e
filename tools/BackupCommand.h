// docreg-db backup: a consistent copy of a database made while the desks work, checked before it takes its name.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addBackupCommand(CLI::App& tool);

} // namespace docreg::tool
