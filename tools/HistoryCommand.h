// docreg-db history: one document's changes, or a period's, from the history the database keeps.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addHistoryCommand(CLI::App& tool);

} // namespace docreg::tool
