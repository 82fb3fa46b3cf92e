// The create command: a new SQLite file, or the tables in an empty server database, all or nothing.
#include "tools/CreateCommand.h"

#include "db/SqliteConnection.h"
#include "store/Schema.h"
#include "store/SchemaDdl.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"
#include "tools/DemoData.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace docreg::tool {
namespace {

// Adds the create subcommand and returns the runner that carries it out. The options sit behind a
// shared_ptr that the runner copies, because the parser fills them only after addCreateCommand has
// returned. The runner checks the arguments, then takes the server path or the file path. Both
// give createSchema the same schema and fill step but undo a failure differently: the file is
// deleted, while the server's changes run inside changeAllOrNothing.
struct CreateOptions {
    DatabaseArgument database;
    bool demo = false;
};

// Without --demo this is an empty std::function, which throws if called, so the receiver has to
// test it first.
std::function<void(Connection&)> demoFill(bool demo) {
    if (!demo)
        return {};
    return [](Connection& connection) { insertDemoData(connection); };
}

int createFile(const CreateOptions& options) {
    const std::string& file = options.database.file();
    return runReporting([&] {
        auto connection = SqliteConnection::createFile(file);
        try {
            createSchema(*connection, documentSchema(), demoFill(options.demo));
        } catch (...) {
            // A half-made database would be mistaken for a good one later.
            connection.reset();
            // Comes after the reset, so this connection no longer holds the file open.
            // SqliteConnection::createFile stands outside the try: when it throws, nothing is
            // removed, and a file that was there before stays.
            std::filesystem::remove(file);
            throw;
        }
        std::cout << "Created " << file << (options.demo ? " with demo data" : "") << "\n";
        return 0;
    });
}

int createOnServer(const CreateOptions& options) {
    return runOnDatabase(options.database, [&](Connection& connection) {
        changeAllOrNothing([&] { createSchema(connection, documentSchema(), demoFill(options.demo)); });
        std::cout << "Created the document tables" << (options.demo ? " with demo data" : "") << " in "
                  << options.database.describe() << "\n";
        warnOfTextSearchLocale(connection);
    });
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
