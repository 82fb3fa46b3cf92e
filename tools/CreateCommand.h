// docreg-db create: a new database with the document tables, optionally with demo data.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addCreateCommand(CLI::App& tool);

} // namespace docreg::tool
