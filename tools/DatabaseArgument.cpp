// FILE or --connection, as every command of docreg-db takes it.
#include "tools/DatabaseArgument.h"

#include "db/ConnectionString.h"
#include "tools/ToolCommand.h"

namespace docreg::tool {

void DatabaseArgument::declare(CLI::App& command, const std::string& fileName, const std::string& fileHelp) {
    CLI::Option* file = command.add_option(fileName, file_, fileHelp);
    CLI::Option* connection =
        command.add_option("--connection", connection_,
                           "A connection string naming a database on a server instead of a FILE, for example "
                           "\"Provider=PostgreSQL;Server=db.office.lan;Database=docreg;User ID=clerk\"");
    connection->type_name("STRING");
    file->excludes(connection);
    connection->excludes(file);
}

void DatabaseArgument::requireOne(const std::string& command) const {
    if (file_.empty() && !connection_)
        throw UsageError(command + " needs a FILE or --connection STRING");
}

std::string DatabaseArgument::connectionString() const {
    if (connection_)
        return *connection_;
    // Quoted, so that a file name holding ';' stays one value.
    std::string quoted;
    for (char c : file_)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return "Provider=SQLite;Data Source=\"" + quoted + "\"";
}

std::string DatabaseArgument::describe() const {
    if (!connection_)
        return file_;
    try {
        std::string database = ConnectionString::parse(*connection_).firstValue({"Initial Catalog", "Database"});
        return database.empty() ? "the server's database" : "database " + database;
    } catch (const std::exception&) {
        return "the server's database";
    }
}

} // namespace docreg::tool
