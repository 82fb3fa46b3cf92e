// Bringing a database made by an earlier version up to the current schema: an ordered list of steps, each of
// which knows whether a database has it and the statements that add it.
#pragma once

#include "db/Connection.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// One change to the schema since the first version.
struct SchemaUpgradeStep {
    std::string description; ///< what the step adds, in the user's words
    std::function<bool(Connection&)> isPresent;
    std::function<std::vector<std::string>(SqlDialect)> statements;
};

/// Every step, in the order they apply. A later change to the schema is one more entry at the end.
const std::vector<SchemaUpgradeStep>& schemaUpgradeSteps();

/// Adds every step the database lacks, all in one transaction: on any failure the database is left as it was.
/// Returns the descriptions of the steps it added, none when the database was up to date. The connection must
/// not be inside a transaction already.
std::vector<std::string> upgradeSchema(Connection& connection);

/// Whether `table` has `column`, the name matched without regard to case; an error when there is no such table.
bool hasColumn(Connection& connection, std::string_view table, std::string_view column);

/// Whether both assignment tables have their done date (databases made before it was added lack it).
bool hasDoneDates(Connection& connection);

} // namespace docreg
