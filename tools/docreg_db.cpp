// docreg-db: the database tool. Creates a database with the document schema, optionally with demo data.
#include "tools/DemoData.h"

#include "db/ConnectionFactory.h"
#include "db/ConnectionString.h"
#include "db/DatabaseError.h"
#include "db/SqliteConnection.h"
#include "db/Text.h"
#include "store/Schema.h"
#include "store/SchemaDdl.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kUsage = R"(Usage: docreg-db create [--demo] FILE
       docreg-db create [--demo] --connection STRING

Commands:
  create FILE     Make a new SQLite database FILE with the document tables.
                  An existing file is never overwritten.
  create --connection STRING
                  Make the document tables in the existing, empty database
                  on a server that the connection string names, for example
                  "Provider=PostgreSQL;Server=db.office.lan;Database=docreg;User ID=clerk".
                  All or nothing: when a table exists already, or anything
                  else fails, the database is left as it was.
Options:
  --demo          Fill the new database with demo reference lists, documents
                  and assignments.
  -h, --help      Show this help.
)";

int usageError(const std::string& message) {
    std::cerr << "docreg-db: " << message << "\n\n" << kUsage;
    return 2;
}

std::function<void(docreg::Connection&)> demoFill(bool demo) {
    if (!demo)
        return {};
    return [](docreg::Connection& connection) { docreg::insertDemoData(connection); };
}

int createFile(const std::string& file, bool demo) {
    bool created = false;
    try {
        auto connection = docreg::SqliteConnection::createFile(file);
        created = true;
        docreg::createSchema(*connection, docreg::documentSchema(), demoFill(demo));
    } catch (const std::exception& e) {
        std::cerr << "docreg-db: " << e.what() << "\n";
        // A half-made database would be mistaken for a good one later.
        if (created)
            std::filesystem::remove(file);
        return 1;
    }
    std::cout << "Created " << file << (demo ? " with demo data" : "") << "\n";
    return 0;
}

int createOnServer(const std::string& connectionString, bool demo) {
    try {
        auto settings = docreg::ConnectionString::parse(connectionString);
        if (!docreg::equalsIgnoreCase(settings.value("Provider").value_or(""), "PostgreSQL"))
            return usageError("--connection names a database server (\"Provider=PostgreSQL\"); give a database "
                              "file as FILE");
        auto connection = docreg::openConnection(connectionString);
        // One transaction for the tables and the demo data: a failure leaves nothing behind.
        try {
            docreg::createSchema(*connection, docreg::documentSchema(), demoFill(demo));
        } catch (const std::exception& e) {
            throw docreg::DatabaseError(std::string(e.what()) + "; the database is left as it was");
        }
        std::string database = settings.firstValue({"Initial Catalog", "Database"});
        std::cout << "Created the document tables" << (demo ? " with demo data" : "")
                  << (database.empty() ? "" : " in database " + database) << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "docreg-db: " << docreg::hidePasswords(e.what(), connectionString) << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args)
        if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
    if (args.empty())
        return usageError("no command given");
    if (args[0] != "create")
        return usageError("unknown command '" + args[0] + "'");
    bool demo = false;
    std::string file;
    std::optional<std::string> connection;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--demo") {
            demo = true;
        } else if (args[i] == "--connection") {
            if (connection || i + 1 == args.size())
                return usageError(connection ? "more than one --connection given" : "--connection needs a STRING");
            connection = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return usageError("unknown option '" + args[i] + "'");
        } else if (file.empty()) {
            file = args[i];
        } else {
            return usageError("more than one FILE given");
        }
    }
    if (connection && !file.empty())
        return usageError("give either a FILE or --connection, not both");
    if (connection)
        return createOnServer(*connection, demo);
    if (file.empty())
        return usageError("create needs a FILE or --connection STRING");
    return createFile(file, demo);
}
