// FILE or --connection, as every command of docreg-db takes it.
#include "tools/DatabaseArgument.h"

#include "db/ConnectionString.h"
#include "db/Text.h"
#include "tools/PasswordSources.h"
#include "tools/ToolCommand.h"

namespace docreg::tool {

// Holds the choice between a database file and a server connection, and turns either into one
// connection string. The parser writes straight into the members bound here, so this object must
// outlive parsing and the other methods give meaningful answers only afterwards. Whether
// connection_ has a value decides every later branch; passwordFile_ matters only beside it.
void DatabaseArgument::declare(CLI::App& command, const std::string& fileName, const std::string& fileHelp) {
    CLI::Option* file = command.add_option(fileName, file_, fileHelp);
    CLI::Option* connection =
        command.add_option("--connection", connection_,
                           "A connection string naming a database on a server instead of a FILE, for example "
                           "\"Provider=PostgreSQL;Server=db.office.lan;Database=docreg;User ID=clerk\"");
    connection->type_name("STRING");
    file->excludes(connection);
    connection->excludes(file);
    command
        .add_option("--password-file", passwordFile_,
                    "A file whose first line is the server's password, kept out of the command line that every user "
                    "can see; without it libpq takes the password from ~/.pgpass or PGPASSWORD, or it is asked for")
        ->type_name("FILE")
        ->needs(connection);
}

void DatabaseArgument::requireOne(const std::string& command) const {
    // An empty FILE counts as not given, whereas --connection counts as soon as it is present,
    // whatever its text.
    if (file_.empty() && !connection_)
        throw UsageError(command + " needs a FILE or --connection STRING");
}

void DatabaseArgument::requireServerConnection(const std::string& fileName) const {
    if (!connection_)
        return;
    auto settings = ConnectionString::parse(*connection_);
    // A string without a Provider compares as empty and is refused too; letter case does not
    // matter, so "postgresql" passes.
    if (!equalsIgnoreCase(settings.value("Provider").value_or(""), "PostgreSQL"))
        throw UsageError("--connection names a database server (\"Provider=PostgreSQL\"); give a database file as " +
                         fileName);
}

std::string DatabaseArgument::connectionString() const {
    if (!connection_)
        return fileConnectionString(file_);
    if (!passwordFile_)
        return *connection_;
    // The password is merged in only here, so connection_ itself never holds what the password
    // file contains.
    return ConnectionString::parse(*connection_).textWithPassword(passwordFromFile(*passwordFile_));
}

std::string DatabaseArgument::describe() const {
    return connection_ ? describeServerDatabase(*connection_) : file_;
}

std::string fileConnectionString(const std::string& file) {
    // Quoted, so that a file name holding ';' stays one value.
    std::string quoted;
    // A quote inside the name is doubled so that it does not end the value: a"b.db becomes Data
    // Source="a""b.db".
    for (char c : file)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return "Provider=SQLite;Data Source=\"" + quoted + "\"";
}

std::string describeServerDatabase(const std::string& connectionString) {
    try {
        std::string database = ConnectionString::parse(connectionString).firstValue({"Initial Catalog", "Database"});
        return database.empty() ? "the server's database" : "database " + database;
    } catch (const std::exception&) {
        // A string that cannot be parsed still gets a description, and its text, which may hold a
        // password, is not repeated.
        return "the server's database";
    }
}

} // namespace docreg::tool
