// docreg-db: the database tool. Creates a database with the document schema, optionally with demo data.
#include "DemoData.h"

#include "Schema.h"
#include "SqliteConnection.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const kUsage = R"(Usage: docreg-db create [--demo] FILE

Commands:
  create FILE     Make a new SQLite database FILE with the document tables.
                  An existing file is never overwritten.
Options:
  --demo          Fill the new database with demo reference lists, documents
                  and assignments.
  -h, --help      Show this help.
)";

int usageError(const std::string& message) {
    std::cerr << "docreg-db: " << message << "\n\n" << kUsage;
    return 2;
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
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--demo")
            demo = true;
        else if (!args[i].empty() && args[i][0] == '-')
            return usageError("unknown option '" + args[i] + "'");
        else if (file.empty())
            file = args[i];
        else
            return usageError("more than one FILE given");
    }
    if (file.empty())
        return usageError("create needs a FILE");

    bool created = false;
    try {
        auto connection = docreg::SqliteConnection::createFile(file);
        created = true;
        connection->createSchema(docreg::documentSchema());
        if (demo)
            docreg::insertDemoData(*connection);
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
