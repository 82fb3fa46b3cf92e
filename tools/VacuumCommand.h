// docreg-db vacuum: trims the change log of entries older than a number of days.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addVacuumCommand(CLI::App& tool);

} // namespace docreg::tool
