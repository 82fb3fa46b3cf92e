// Databases as earlier versions of the program made them, for the upgrade and the refusal of an older database,
// and the version a database records, read with the engine's own statement.
#pragma once

#include "db/Connection.h"
#include "store/Schema.h"
#include "tests/common/TestDatabase.h"

#include <memory>
#include <vector>

namespace docreg::test {

/// The document schema before assignments had their done date (and before the change log and the registers' index
/// of numbers and done marks).
std::vector<TableDef> schemaWithoutDoneDates();

/// Makes in an empty TestDatabase the schema of `version` (see kSchemaVersion) as the versions before the mark made
/// it: the first tables with the upgrade steps up to that version, and no version recorded. Returns a connection.
std::unique_ptr<Connection> createOlderDatabase(const TestDatabase& database, int version = 1);

/// Whether both assignment tables have their done date.
bool hasDoneDates(Connection& connection);

/// The schema version the database records, as read by hand: SQLite's user_version, the server's one-row table
/// (-1 when it has none, or not exactly one row).
int64_t storedSchemaVersion(Connection& connection);

} // namespace docreg::test
