// The upgrade command: every missing schema step in one transaction, or none of them.
#include "tools/UpgradeCommand.h"

#include "db/ConnectionFactory.h"
#include "db/DatabaseError.h"
#include "store/SchemaUpgrade.h"
#include "store/SchemaVersion.h"
#include "tools/DatabaseArgument.h"

#include <iostream>
#include <memory>

namespace docreg::tool {

CommandRunner addUpgradeCommand(CLI::App& tool) {
    auto database = std::make_shared<DatabaseArgument>();
    CLI::App* command = tool.add_subcommand(
        "upgrade",
        "Add to a database made by an earlier version of docreg what this version needs (the done dates "
        "of assignments, the change log, the registers' index and row counts) and record its schema version, all or "
        "nothing. A database of the current version is left untouched.");
    database->declare(*command, "FILE", "The SQLite database file to upgrade");
    return [database] {
        database->requireOne("upgrade");
        std::string connectionString = database->connectionString();
        SchemaUpgradeResult result;
        try {
            auto connection = openConnection(connectionString);
            try {
                result = upgradeSchema(*connection);
            } catch (const std::exception& e) {
                throw DatabaseError(std::string(e.what()) + "; the database is left as it was");
            }
        } catch (const std::exception& e) {
            return reportFailure(hidePasswords(e.what(), connectionString));
        }
        if (!result.marked) {
            std::cout << database->describe() << " is up to date; nothing was changed\n";
            return 0;
        }
        std::cout << "Upgraded " << database->describe() << ":\n";
        for (const std::string& step : result.added)
            std::cout << "  added " << step << "\n";
        std::cout << "  recorded the schema version " << kSchemaVersion << " (it recorded "
                  << (result.fromVersion == 0 ? std::string("none") : std::to_string(result.fromVersion)) << ")\n";
        return 0;
    };
}

} // namespace docreg::tool
