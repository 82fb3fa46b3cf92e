// The registers' row counts the database keeps itself, so that a desk opens a register of a million documents
// without counting them. Kept by triggers on every insert and delete, each engine in its own way: SQLite lets one
// writer at a time at the whole file, so one row per register, added to and taken from, makes no desk wait that
// would not wait anyway. A server lets desks insert side by side, and one row that every insert had to lock would
// make each desk wait for the others' transactions to end; there every statement that inserts or deletes adds a
// row of its own with what it changed, the count is their sum, and the reader folds them into one now and then.
#pragma once

#include "db/Connection.h"
#include "store/Schema.h"

#include <string>
#include <vector>

namespace docreg {

/// table_name (folded to lower case) and counted: rows whose sum is the rows the table holds.
inline constexpr const char* kRowCountTable = "register_rows";

/// The statements that make the count of each register among `tables` (those with a key index, which exist
/// already, with their rows), its triggers and its first value, in the order they must run; none without a
/// register.
std::vector<std::string> rowCountStatements(SqlDialect dialect, const std::vector<TableDef>& tables);

/// Whether the database keeps the registers' counts.
bool hasRowCounts(Connection& connection);

} // namespace docreg
