// The vacuum command: the change log loses its old entries; desks that had not read that far read whole once.
#include "tools/VacuumCommand.h"

#include "store/ChangeLogTrim.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"

#include <iostream>
#include <memory>

namespace docreg::tool {
namespace {

struct VacuumOptions {
    DatabaseArgument database;
    int keepDays = 30;
};

int vacuum(const VacuumOptions& options) {
    return runOnDatabase(options.database, [&](Connection& connection) {
        int64_t removed = trimChangeLog(connection, options.keepDays);
        std::cout << "Trimmed " << removed << " change log entries older than " << options.keepDays << " days from "
                  << options.database.describe() << "\n";
    });
}

} // namespace

CommandRunner addVacuumCommand(CLI::App& tool) {
    auto options = std::make_shared<VacuumOptions>();
    CLI::App* command = tool.add_subcommand(
        "vacuum", "Trim the change log: remove the entries older than --keep-days (the newest always stays). A desk "
                  "that has not read the database since then reads its registers whole once.");
    options->database.declare(*command, "FILE", "The SQLite database file");
    command->add_option("--keep-days", options->keepDays, "Days of changes to keep")
        ->default_val(30)
        ->check(CLI::Range(0, 36500));
    return [options] {
        options->database.requireOne("vacuum");
        return vacuum(*options);
    };
}

} // namespace docreg::tool
