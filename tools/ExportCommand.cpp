// The export command: a register's export into the file named.
#include "tools/ExportCommand.h"

#include "reports/RegisterExport.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"
#include "tools/ReportOutput.h"
#include "tools/SessionDateFormat.h"

#include <iostream>
#include <memory>

namespace docreg::tool {
namespace {

// Writes one register, whole or only its documents not done, into a CSV or XLSX file. The parser
// fills a shared options object that the returned runner keeps alive. The runner checks the
// arguments before it opens the database, then builds the report with registerExport and passes it
// to ReportOutput, whose row count ends up in the closing message.
struct ExportOptions {
    std::string side;
    bool notDone = false;
    DatabaseArgument database;
    ReportOutput output;
};

} // namespace

CommandRunner addExportCommand(CLI::App& tool) {
    auto options = std::make_shared<ExportOptions>();
    CLI::App* command = tool.add_subcommand(
        "export", "Write a register into a spreadsheet file with the columns of its grid, names in place of keys. "
                  "Needs the register, the database (FILE or --connection) and the file to write (--csv or --xlsx).");
    command->add_option("REGISTER", options->side, "incoming or outgoing")
        ->required()
        ->check(CLI::IsMember({"incoming", "outgoing"}));
    options->database.declare(*command, "FILE", "The SQLite database file");
    command->add_flag("--not-done", options->notDone, "Only the documents not done, as the not-done filter shows");
    // Terminal output is ruled out, which is why the runner can insist on a file and name it in
    // its message.
    options->output.declare(*command, ReportOutput::Terminal::NotAllowed);
    return [options] {
        options->database.requireOne("export");
        options->output.requireFile("export");
        // Checked before anything is opened or written, so that the export cannot be pointed at
        // the very database it reads.
        options->output.refuseDatabaseFile(options->database);
        // The IsMember check lets only two words through, so anything but "incoming" here means
        // outgoing.
        bool incoming = options->side == "incoming";
        return runOnCurrentDatabase(options->database, [&](Connection& connection) {
            int64_t rows = options->output.write(
                registerExport(connection, incoming ? RegisterSide::incoming() : RegisterSide::outgoing(),
                               options->notDone, sessionDateFormat()),
                std::cout);
            std::cout << "Exported " << rows << (options->notDone ? " not-done" : "") << " documents of the "
                      << options->side << " register to " << options->output.file() << "\n";
        });
    };
}

} // namespace docreg::tool
