// docreg-db export: a register, as its grid shows it, into a CSV or XLSX file.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addExportCommand(CLI::App& tool);

} // namespace docreg::tool
