// The upgrade command: every missing schema step in one transaction, or none of them.
#include "tools/UpgradeCommand.h"

#include "store/SchemaUpgrade.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"

#include <iostream>
#include <memory>

namespace docreg::tool {

CommandRunner addUpgradeCommand(CLI::App& tool) {
    auto database = std::make_shared<DatabaseArgument>();
    CLI::App* command = tool.add_subcommand(
        "upgrade",
        "Add to a database made by an earlier version of docreg what this version needs (the done dates "
        "of assignments, the change log), all or nothing. A database that has everything is left untouched.");
    database->declare(*command, "FILE", "The SQLite database file to upgrade");
    return [database] {
        database->requireOne("upgrade");
        return runOnDatabase(*database, [&](Connection& connection) {
            std::vector<std::string> added;
            changeAllOrNothing([&] { added = upgradeSchema(connection); });
            if (added.empty()) {
                std::cout << database->describe() << " is up to date; nothing was changed\n";
                return;
            }
            std::cout << "Upgraded " << database->describe() << ":\n";
            for (const std::string& step : added)
                std::cout << "  added " << step << "\n";
        });
    };
}

} // namespace docreg::tool
