// docreg-db restore: a backup checked, then carried into a new file or an empty server database, all or nothing.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addRestoreCommand(CLI::App& tool);

} // namespace docreg::tool
