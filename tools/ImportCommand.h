// docreg-db import: an old Jet database of the program converted into a new database.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addImportCommand(CLI::App& tool);

} // namespace docreg::tool
