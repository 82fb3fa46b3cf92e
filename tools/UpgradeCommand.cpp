// The upgrade command: every missing schema step in one transaction, or none of them.
#include "tools/UpgradeCommand.h"

#include "db/ConnectionFactory.h"
#include "db/DatabaseError.h"
#include "store/SchemaUpgrade.h"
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
        std::string connectionString = database->connectionString();
        std::vector<std::string> added;
        try {
            auto connection = openConnection(connectionString);
            try {
                added = upgradeSchema(*connection);
            } catch (const std::exception& e) {
                throw DatabaseError(std::string(e.what()) + "; the database is left as it was");
            }
        } catch (const std::exception& e) {
            return reportFailure(hidePasswords(e.what(), connectionString));
        }
        if (added.empty()) {
            std::cout << database->describe() << " is up to date; nothing was changed\n";
            return 0;
        }
        std::cout << "Upgraded " << database->describe() << ":\n";
        for (const std::string& step : added)
            std::cout << "  added " << step << "\n";
        return 0;
    };
}

} // namespace docreg::tool
