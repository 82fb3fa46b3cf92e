// docreg-db jet-reader FILE ENCODING: not for users, so hidden from the help; the import starts it to read the old
// file apart from itself and talks to it over the socket it is given.
#include "tools/JetReaderCommand.h"

#include "jet/JetReaderProcess.h"
#include "jet/JetReaderService.h"

#include <memory>

namespace docreg::tool {
namespace {

struct JetReaderOptions {
    std::string file;
    std::string encoding;
};

} // namespace

CommandRunner addJetReaderCommand(CLI::App& tool) {
    auto options = std::make_shared<JetReaderOptions>();
    CLI::App* command =
        tool.add_subcommand(kJetReaderCommandName, "Reads a Jet file for import (started by the tool itself)");
    command->group("");
    command->add_option("FILE", options->file)->required();
    command->add_option("ENCODING", options->encoding)->required();
    return [options] { return serveJetFile(options->file, options->encoding, kJetReaderChannel); };
}

std::vector<std::string> jetReaderCommand() {
    // The running program itself, even when its file has been replaced since it started.
    return {"/proc/self/exe", kJetReaderCommandName};
}

} // namespace docreg::tool
