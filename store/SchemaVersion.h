// The schema version a database records: written by whatever makes or upgrades a database, read once when the data
// module opens one. A file keeps it in SQLite's user_version, a server in a one-row table.
#pragma once

#include "db/Connection.h"
#include "db/DatabaseError.h"

#include <string>
#include <vector>

namespace docreg {

/// The schema generations so far: 1 the nine tables; 2 the assignments' done dates; 3 the change log; 4 the
/// registers' index of numbers and done marks with their row counts; 5 the registration card's fields, its reference
/// lists and the registers' numbering rules; 6 the registers' text index; 7 each document's history; 8 the
/// documents' files; 9 the files' names and text in the text index; 10 the files' changes in the history, and the
/// numbering no longer in it.
inline constexpr int kSchemaVersion = 10;

/// The server's table of the version: one row, one column `version`.
inline constexpr const char* kSchemaVersionTable = "schema_version";

/// The version the database records; 0 for one made before versions were recorded.
int readSchemaVersion(Connection& connection);

/// Whether a database of these tables holds the registers, as every version of the program made them, the first
/// ones recording no schema version.
bool holdsRegisters(const std::vector<std::string>& tableNames);

/// Records `version`, in the caller's transaction when one is open.
void writeSchemaVersion(Connection& connection, int version);

/// Refuses a database of any version but this program's with a DatabaseError of kind SchemaVersion: an older one
/// with the docreg-db upgrade command that brings it up to date (for a file its path, for a server the connection
/// string without its password), a newer one with none. `connectionString` is the one `connection` was opened with.
void requireCurrentSchema(Connection& connection, const std::string& connectionString);

/// What the user is told of a SchemaVersion error: an older database with the command to run once, a newer one
/// naming both versions. The windows and the tool both give it, in these words.
std::string schemaVersionAdvice(const DatabaseError& error);

} // namespace docreg
