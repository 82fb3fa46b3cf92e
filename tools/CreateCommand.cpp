// The create command: a new SQLite file, or the tables in an empty server database, all or nothing.
#include "tools/CreateCommand.h"

#include "db/ConnectionFactory.h"
#include "db/DatabaseError.h"
#include "db/SqliteConnection.h"
#include "store/Schema.h"
#include "store/SchemaDdl.h"
#include "tools/DatabaseArgument.h"
#include "tools/DemoData.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace docreg::tool {
namespace {

struct CreateOptions {
    DatabaseArgument database;
    bool demo = false;
};

std::function<void(Connection&)> demoFill(bool demo) {
    if (!demo)
        return {};
    return [](Connection& connection) { insertDemoData(connection); };
}

int createFile(const CreateOptions& options) {
    const std::string& file = options.database.file();
    bool created = false;
    try {
        auto connection = SqliteConnection::createFile(file);
        created = true;
        createSchema(*connection, documentSchema(), demoFill(options.demo));
    } catch (const std::exception& e) {
        // A half-made database would be mistaken for a good one later.
        if (created)
            std::filesystem::remove(file);
        return reportFailure(e.what());
    }
    std::cout << "Created " << file << (options.demo ? " with demo data" : "") << "\n";
    return 0;
}

int createOnServer(const CreateOptions& options) {
    std::string connectionString = options.database.connectionString();
    try {
        auto connection = openConnection(connectionString);
        try {
            createSchema(*connection, documentSchema(), demoFill(options.demo));
        } catch (const std::exception& e) {
            throw DatabaseError(std::string(e.what()) + "; the database is left as it was");
        }
    } catch (const std::exception& e) {
        return reportFailure(hidePasswords(e.what(), connectionString));
    }
    std::cout << "Created the document tables" << (options.demo ? " with demo data" : "") << " in "
              << options.database.describe() << "\n";
    return 0;
}

} // namespace

CommandRunner addCreateCommand(CLI::App& tool) {
    auto options = std::make_shared<CreateOptions>();
    CLI::App* command = tool.add_subcommand(
        "create", "Make a new database with the document tables. An existing file is never overwritten; on a "
                  "server the tables go into an existing, empty database, all or nothing.");
    options->database.declare(*command, "FILE", "The new SQLite database file");
    command->add_flag("--demo", options->demo,
                      "Fill the new database with demo reference lists, documents and "
                      "assignments");
    return [options] {
        options->database.requireOne("create");
        options->database.requireServerConnection("FILE");
        return options->database.onServer() ? createOnServer(*options) : createFile(*options);
    };
}

} // namespace docreg::tool
