// docreg-db grant and revoke: the roles of a database on a server given to its users and taken again.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addGrantCommand(CLI::App& tool);
CommandRunner addRevokeCommand(CLI::App& tool);

} // namespace docreg::tool
