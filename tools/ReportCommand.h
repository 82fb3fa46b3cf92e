// docreg-db report: the overdue documents or the executors' load, on the terminal or into a file.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addReportCommand(CLI::App& tool);

} // namespace docreg::tool
