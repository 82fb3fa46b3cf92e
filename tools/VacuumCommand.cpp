// The vacuum command: the change log loses its old entries; desks that had not read that far read whole once. The
// history stays unless its oldest part is asked for by day.
#include "tools/VacuumCommand.h"

#include "store/ChangeLogTrim.h"
#include "store/DocumentHistory.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"
#include "tools/ReportOutput.h"

#include <iostream>
#include <memory>

namespace docreg::tool {
namespace {

// Trims the change log of one database and, when a day is given, the oldest part of its history.
// addVacuumCommand ties the command line to one VacuumOptions shared with the runner it returns,
// and the runner checks the database argument before passing the options on to vacuum.
struct VacuumOptions {
    DatabaseArgument database;
    int keepDays = 30;
    std::string historyBefore;
};

int vacuum(const VacuumOptions& options) {
    return runOnDatabase(options.database, [&](Connection& connection) {
        int64_t removed = trimChangeLog(connection, options.keepDays);
        std::cout << "Trimmed " << removed << " change log entries older than " << options.keepDays << " days from "
                  << options.database.describe() << "\n";
        // Empty means that no day was given, and the history is then left alone.
        if (options.historyBefore.empty())
            return;
        // trimHistory gets the converted date, while the message below repeats the day as the user
        // typed it.
        std::string before = isoDateArgument("--history-before", options.historyBefore);
        int64_t entries = trimHistory(connection, before);
        std::cout << "Deleted " << entries << " history entries made before " << options.historyBefore << "\n";
    });
}

} // namespace

CommandRunner addVacuumCommand(CLI::App& tool) {
    // CLI11 keeps references to keepDays and historyBefore and fills them during parsing, after
    // this function has returned, so the runner's shared pointer has to keep them alive.
    auto options = std::make_shared<VacuumOptions>();
    CLI::App* command = tool.add_subcommand(
        "vacuum", "Trim the change log: remove the entries older than --keep-days (the newest always stays). A desk "
                  "that has not read the database since then reads its registers whole once.");
    options->database.declare(*command, "FILE", "The SQLite database file");
    command->add_option("--keep-days", options->keepDays, "Days of changes to keep")
        ->default_val(30)
        ->check(CLI::Range(0, 36500));
    command
        ->add_option("--history-before", options->historyBefore,
                     "Also delete the history of changes made before this day (on a server an administrator's role "
                     "only); without it the history is kept whole")
        ->type_name("DATE");
    return [options] {
        options->database.requireOne("vacuum");
        return vacuum(*options);
    };
}

} // namespace docreg::tool
