// The import command: the registers of an old Jet file into a new SQLite file or an empty server database.
#include "tools/ImportCommand.h"

#include "jet/GuardedJetSource.h"
#include "jet/JetTableSource.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"
#include "tools/JetReaderCommand.h"
#include "tools/TransferRun.h"

#include <memory>

namespace docreg::tool {
namespace {

// Copies an old Jet database into a new SQLite file or a server database. The runner checks the
// target, reduces it to a TransferTarget, opens the old file through GuardedJetSource and lets
// runTransfer do the copying. The source is given the command line from jetReaderCommand, which
// starts this same program again as the reader.
struct ImportOptions {
    std::string oldFile;
    DatabaseArgument target;
    std::string encoding = JetTableSource::kDefaultJet3Encoding;
    int timeLimit = 30;
};

} // namespace

CommandRunner addImportCommand(CLI::App& tool) {
    auto options = std::make_shared<ImportOptions>();
    CLI::App* command = tool.add_subcommand(
        "import", "Convert the program's old Jet database (.mdb) into a new SQLite file or an empty database on a "
                  "server: every table and row with its numbers, the counters continuing after them, all or nothing.");
    command->add_option("OLD", options->oldFile, "The old Jet 3 or Jet 4 database file")->required();
    options->target.declare(*command, "TARGET", "The new SQLite database file");
    command
        ->add_option("--encoding", options->encoding,
                     "The code page of a Jet 3 file's text, such as CP1251 or CP1252; Jet 4 files keep Unicode")
        ->capture_default_str();
    command
        ->add_option("--time-limit", options->timeLimit,
                     "Seconds the reader of the old file may go without an answer before the file is taken as damaged")
        ->check(CLI::Range(1, 86400))
        ->capture_default_str();
    return [options] {
        options->target.requireOne("import");
        options->target.requireServerConnection("TARGET");
        // Exactly one of the two fields is filled, the file or the connection string. For a server
        // this is also where a password file is read, before the old file is opened.
        TransferTarget target = options->target.onServer() ? TransferTarget{{}, options->target.connectionString()}
                                                           : TransferTarget{options->target.file(), {}};
        return runReporting([&] {
            JetReaderLimits limits;
            // Limits each wait for an answer, not the whole import, so a large file may take far
            // longer than 30 seconds as long as the reader keeps answering.
            limits.silence = std::chrono::seconds(options->timeLimit);
            GuardedJetSource source(options->oldFile, jetReaderCommand(), options->encoding, limits);
            // The source has to exist first, because the format shown beside the file name comes
            // from it.
            return runTransfer(source, options->oldFile + " (" + source.formatName() + ")", target);
        });
    };
}

} // namespace docreg::tool
