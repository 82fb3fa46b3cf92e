// Reading and writing the recorded schema version, and the refusal of a database of another one.
#include "store/SchemaVersion.h"

#include "db/ConnectionString.h"
#include "db/DatabaseError.h"
#include "db/Text.h"

#include <filesystem>

namespace docreg {
namespace {

/// `text` in double quotes as a POSIX shell reads it back.
std::string shellQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Inside double quotes a POSIX shell still gives these four characters a meaning, so each
        // gets a backslash: a$b comes out as "a\$b" and isn't expanded when the command is pasted.
        if (c == '"' || c == '\\' || c == '$' || c == '`')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

/// The file a SQLite connection string names, absolute; a server's connection string without its passwords.
std::string databaseName(SqlDialect dialect, const std::string& connectionString) {
    ConnectionString parsed = ConnectionString::parse(connectionString);
    if (dialect == SqlDialect::Postgres)
        return parsed.textWithoutPasswords();
    // Only a file's path is made absolute, so that the printed command works from another
    // directory too.
    std::filesystem::path file = parsed.firstValue({"Data Source"});
    std::error_code error;
    // The overload with an error code reports failure instead of throwing; the path as given then
    // stands in, and the caller still gets its message out.
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return (error ? file : absolute).string();
}

/// The docreg-db upgrade command for the database the connection string names.
std::string upgradeCommand(SqlDialect dialect, const std::string& connectionString) {
    // A server's string goes behind an option, a file's path stands as a plain argument. Quoting
    // keeps either one a single argument when it holds spaces.
    return std::string("docreg-db upgrade ") + (dialect == SqlDialect::Postgres ? "--connection " : "") +
           shellQuoted(databaseName(dialect, connectionString));
}

} // namespace

// One table is enough to decide. Its name is matched without regard to case, and an empty list
// gives false.
bool holdsRegisters(const std::vector<std::string>& tableNames) {
    for (const std::string& table : tableNames)
        if (equalsIgnoreCase(table, "vhod"))
            return true;
    return false;
}

int readSchemaVersion(Connection& connection) {
    if (connection.dialect() == SqlDialect::Sqlite) {
        // SQLite keeps 0 here until something sets it, so an unmarked file reads as 0, just like a
        // server without the version table.
        auto rows = connection.query("PRAGMA user_version");
        return rows->next() ? static_cast<int>(rows->integerAt(0)) : 0;
    }
    // to_regclass gives NULL for a missing table where a plain SELECT would fail, and a failed
    // statement would spoil a transaction the caller has open.
    auto table = connection.query("SELECT (to_regclass(?) IS NOT NULL)::integer", {Value::text(kSchemaVersionTable)});
    if (!table->next() || table->integerAt(0) == 0)
        return 0;
    auto rows = connection.query(std::string("SELECT version FROM ") + kSchemaVersionTable);
    // A version table without a value is an error, not version 0: 0 would pass for a database made
    // before versions were recorded.
    if (!rows->next() || rows->isNull(0))
        throw DatabaseError(std::string("The table ") + kSchemaVersionTable + " holds no schema version.");
    return static_cast<int>(rows->integerAt(0));
}

void writeSchemaVersion(Connection& connection, int version) {
    if (connection.dialect() == SqlDialect::Sqlite) {
        connection.execute("PRAGMA user_version = " + std::to_string(version));
        return;
    }
    const std::string table = kSchemaVersionTable;
    connection.execute("CREATE TABLE IF NOT EXISTS " + table + " (version integer NOT NULL)");
    // Emptying the table first leaves exactly one row, whether it was just created or held a
    // version already.
    connection.execute("DELETE FROM " + table);
    connection.execute("INSERT INTO " + table + " (version) VALUES (?)", {Value::integer(version)});
}

void requireCurrentSchema(Connection& connection, const std::string& connectionString) {
    int version = readSchemaVersion(connection);
    if (version == kSchemaVersion)
        return;
    // Version 0 alone is ambiguous: an early database of the program records none, and neither
    // need a file of some other program. The tables tell them apart, and are listed only in this
    // case.
    if (version == 0 && !holdsRegisters(connection.tableNames())) {
        std::string name = databaseName(connection.dialect(), connectionString);
        throw DatabaseError::notADatabase(name, NotADatabaseReason::OtherProgram,
                                          "'" + name + "' is no database of docreg: it holds none of its registers.");
    }
    // The empty command is what marks a newer database, and schemaVersionAdvice picks its wording
    // by it. With kSchemaVersion 10, a recorded 7 carries the upgrade command and a recorded 11
    // carries "".
    throw DatabaseError::schemaVersion(
        version, kSchemaVersion,
        version > kSchemaVersion ? "" : upgradeCommand(connection.dialect(), connectionString));
}

std::string schemaVersionAdvice(const DatabaseError& error) {
    const std::string program = std::to_string(error.programVersion());
    if (error.upgradeCommand().empty())
        return "База данных создана более новой версией программы: версия её схемы " +
               std::to_string(error.recordedVersion()) + ", а эта программа работает с версией " + program +
               ". Откройте её более новой версией программы.";
    // 0 stands for no record, so the user is told that instead of being shown a version 0.
    std::string recorded = error.recordedVersion() == 0 ? "версия её схемы не записана"
                                                        : "версия её схемы " + std::to_string(error.recordedVersion());
    return "База данных создана прежней версией программы: " + recorded + ", а эта программа работает с версией " +
           program + ". Обновите её один раз командой\n    " + error.upgradeCommand() +
           "\nи запустите программу снова. Обновление вносится целиком или не вносится вовсе.";
}

} // namespace docreg
