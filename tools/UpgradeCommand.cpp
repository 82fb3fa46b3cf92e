// The upgrade command: every missing schema step in one transaction, or none of them.
#include "tools/UpgradeCommand.h"

#include "store/SchemaUpgrade.h"
#include "store/SchemaVersion.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"

#include <iostream>
#include <memory>

namespace docreg::tool {

// Registers the upgrade subcommand and returns the runner that main calls once parsing has picked
// it. The options sit in a shared object which the runner captures, so they outlive this function.
// The schema steps run inside changeAllOrNothing, and the printed report is built afterwards from
// the result they leave.
CommandRunner addUpgradeCommand(CLI::App& tool) {
    auto database = std::make_shared<DatabaseArgument>();
    CLI::App* command = tool.add_subcommand(
        "upgrade",
        "Add to a database made by an earlier version of docreg what this version needs (the done dates "
        "of assignments, the change log, the registers' index and row counts, the text index) and record its schema "
        "version, all or nothing. A database of the current version is left untouched.");
    database->declare(*command, "FILE", "The SQLite database file to upgrade");
    return [database] {
        database->requireOne("upgrade");
        return runOnDatabase(*database, [&](Connection& connection) {
            SchemaUpgradeResult result;
            // The result lives outside the lambda so that the report can read it; a throw from
            // here skips the report.
            changeAllOrNothing([&] { result = upgradeSchema(connection); });
            warnOfTextSearchLocale(connection);
            // Tests marked rather than added, so a run that adds nothing but records the version
            // still prints its report.
            if (!result.marked) {
                std::cout << database->describe() << " is up to date; nothing was changed\n";
                return;
            }
            std::cout << "Upgraded " << database->describe() << ":\n";
            for (const std::string& step : result.added)
                std::cout << "  added " << step << "\n";
            std::cout << "  recorded the schema version " << kSchemaVersion << " (it recorded "
                      << (result.fromVersion == 0 ? std::string("none") : std::to_string(result.fromVersion)) << ")\n";
        });
    };
}

} // namespace docreg::tool
