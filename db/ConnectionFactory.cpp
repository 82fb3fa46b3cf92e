// Engine selection from the connection string.
#include "db/ConnectionFactory.h"

#include "db/ConnectionString.h"
#include "db/DatabaseError.h"
#include "db/PostgresConnection.h"
#include "db/SqliteConnection.h"
#include "db/Text.h"

#include <algorithm>
#include <vector>

namespace docreg {
namespace {

std::unique_ptr<Connection> openByProvider(const ConnectionString& settings, const SessionLimits& limits,
                                           WaitObserver* observer) {
    std::string provider = settings.value("Provider").value_or("Microsoft.Jet.OLEDB.4.0");
    if (equalsIgnoreCase(provider, "Microsoft.Jet.OLEDB.4.0") || equalsIgnoreCase(provider, "SQLite")) {
        std::string file = settings.firstValue({"Data Source"});
        if (file.empty())
            throw DatabaseError("The connection string names no database file (\"Data Source\").");
        return std::make_unique<SqliteConnection>(file, observer);
    }
    if (equalsIgnoreCase(provider, "PostgreSQL"))
        return std::make_unique<PostgresConnection>(settings, limits, observer);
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
    // Every occurrence is found in the message as given, and all are replaced in one pass: replacing one
    // password at a time would search the "***" of the ones before and could grow the message without end.
    std::vector<bool> hidden(message.size(), false);
    for (const auto& [key, value] : settings.pairs()) {
        if (value.empty() || !isPasswordKey(key))
            continue;
        for (size_t at = message.find(value); at != std::string::npos; at = message.find(value, at + 1))
            std::fill(hidden.begin() + at, hidden.begin() + at + value.size(), true);
    }
    std::string out;
    out.reserve(message.size());
    for (size_t i = 0; i < message.size(); ++i) {
        if (!hidden[i])
            out += message[i];
        else if (i == 0 || !hidden[i - 1])
            out += "***";
    }
    return out;
}

std::unique_ptr<Connection> openConnection(const std::string& connectionString, const SessionLimits& limits,
                                           WaitObserver* observer) {
    try {
        return openByProvider(ConnectionString::parse(connectionString), limits, observer);
    } catch (const DatabaseError& e) {
        throw e.withMessage(hidePasswords(e.what(), connectionString));
    }
}

} // namespace docreg
