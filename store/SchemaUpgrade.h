// Bringing a database made by an earlier version up to the current schema: an ordered list of steps, each of the
// schema version it belongs to, run from the database's recorded version on.
#pragma once

#include "db/Connection.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// One change to the schema since the first version.
struct SchemaUpgradeStep {
    int version;             ///< the schema version that has it (see kSchemaVersion)
    std::string description; ///< what the step adds, in the user's words
    /// Whether a database that records no version has the step already: one made before versions were recorded (of
    /// version 4 at most), or one whose mark alone was lost. A later step may leave it empty (then such a database
    /// gets it), or look, which costs nothing where the step's tables are easy to find.
    std::function<bool(Connection&)> foundUnmarked;
    std::function<std::vector<std::string>(SqlDialect)> statements;
};

/// Every step, in the order they apply, their versions ascending. A later change to the schema is one more entry at
/// the end with the next version, which kSchemaVersion then names.
const std::vector<SchemaUpgradeStep>& schemaUpgradeSteps();

/// What an upgrade did.
struct SchemaUpgradeResult {
    int fromVersion = 0;            ///< as recorded before; 0 when the database recorded none
    std::vector<std::string> added; ///< the descriptions of the steps it added, in order
    /// Whether it wrote the current version (a database that recorded another, or none).
    bool marked = false;
};

/// Adds every step the database lacks and records the current version, all in one transaction: on any failure the
/// database is left as it was. The steps after the recorded version run; a database that records none is looked
/// at to find the steps it has. A database of a newer version is refused. The connection must not be inside a
/// transaction already.
SchemaUpgradeResult upgradeSchema(Connection& connection);

/// Whether `table` has `column`, the name matched without regard to case; an error when there is no such table.
bool hasColumn(Connection& connection, std::string_view table, std::string_view column);

} // namespace docreg
