// The vacuum command: the change log loses its old entries; desks that had not read that far read whole once.
#include "tools/VacuumCommand.h"

#include "db/ConnectionFactory.h"
#include "store/ChangeLogTrim.h"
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
    std::string connectionString = options.database.connectionString();
    int64_t removed = 0;
    try {
        auto connection = openConnection(connectionString);
        removed = trimChangeLog(*connection, options.keepDays);
    } catch (const std::exception& e) {
        return reportFailure(hidePasswords(e.what(), connectionString));
    }
    std::cout << "Trimmed " << removed << " change log entries older than " << options.keepDays << " days from "
              << options.database.describe() << "\n";
    return 0;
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
