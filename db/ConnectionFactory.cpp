// Engine selection from the connection string.
#include "db/ConnectionFactory.h"

#include "db/ConnectionString.h"
#include "db/DatabaseError.h"
#include "db/PostgresConnection.h"
#include "db/SqliteConnection.h"
#include "db/Text.h"

namespace docreg {
namespace {

std::unique_ptr<Connection> openByProvider(const ConnectionString& settings) {
    std::string provider = settings.value("Provider").value_or("Microsoft.Jet.OLEDB.4.0");
    if (equalsIgnoreCase(provider, "Microsoft.Jet.OLEDB.4.0") || equalsIgnoreCase(provider, "SQLite")) {
        std::string file = settings.firstValue({"Data Source"});
        if (file.empty())
            throw DatabaseError("The connection string names no database file (\"Data Source\").");
        return std::make_unique<SqliteConnection>(file);
    }
    if (equalsIgnoreCase(provider, "PostgreSQL"))
        return std::make_unique<PostgresConnection>(settings);
    throw DatabaseError("Provider '" + provider +
                        "' is not supported. Use \"Microsoft.Jet.OLEDB.4.0\" or \"SQLite\" for a database file, "
                        "\"PostgreSQL\" for a database server.");
}

} // namespace

std::string hidePasswords(std::string message, const std::string& connectionString) {
    ConnectionString settings;
    try {
        settings = ConnectionString::parse(connectionString);
    } catch (const DatabaseError&) {
        // An unparsable string: its parser's message quotes at most a key, never a value.
        return message;
    }
    for (const auto& [key, value] : settings.pairs()) {
        if (value.empty() || foldCase(key).find("password") == std::string::npos)
            continue;
        for (size_t at = message.find(value); at != std::string::npos; at = message.find(value, at + 3))
            message.replace(at, value.size(), "***");
    }
    return message;
}

std::unique_ptr<Connection> openConnection(const std::string& connectionString) {
    try {
        return openByProvider(ConnectionString::parse(connectionString));
    } catch (const DatabaseError& e) {
        throw DatabaseError(hidePasswords(e.what(), connectionString));
    }
}

} // namespace docreg
