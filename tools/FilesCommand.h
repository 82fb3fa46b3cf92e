// docreg-db files: lists a document's files, and writes them out into a folder.
#pragma once

#include "tools/ToolCommand.h"

namespace docreg::tool {

CommandRunner addFilesCommand(CLI::App& tool);

} // namespace docreg::tool
