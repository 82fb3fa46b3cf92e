// The change log the database keeps itself: triggers on every document table append one entry per changed row
// (sequence, table, row key, kind of change), and on PostgreSQL notify listeners once per statement.
#pragma once

#include "db/Connection.h"
#include "store/Schema.h"

#include <string>
#include <vector>

namespace docreg {

/// The log: seq (ascending on SQLite in commit order; on PostgreSQL in the order numbers were taken),
/// table_name (folded to lower case), row_key (the row's `number`), change_kind ('I', 'U', 'D'; 'S' for the
/// entry that starts the log), changed_at (UTC), and the entry's identity for a reader's position check:
/// stamp, a random number (SQLite), or xact_id, the writing transaction's id (PostgreSQL).
inline constexpr const char* kChangeLogTable = "change_log";
/// One row: epoch (random, new whenever the log starts afresh), trimmed_seq (the highest seq trimmed away) and,
/// on PostgreSQL, trimmed_xact (the highest transaction id among the trimmed entries).
inline constexpr const char* kChangeLogStateTable = "change_log_state";
/// PostgreSQL's notification channel; the payload is the changed table's folded name. The server sends it when
/// the writing transaction commits, once per table and transaction however many rows changed.
inline constexpr const char* kChangeLogChannel = "change_log";

/// The statements that make the log, its triggers on `tables` (which exist already) and its first entry, in
/// the order they must run.
std::vector<std::string> changeLogStatements(SqlDialect dialect, const std::vector<TableDef>& tables);

/// The log's triggers on `tables`, which a later version added to a database that keeps the log already.
std::vector<std::string> changeLogTriggerStatements(SqlDialect dialect, const std::vector<TableDef>& tables);

/// Whether the database keeps the change log.
bool hasChangeLog(Connection& connection);

/// Empties the log and starts a new epoch, for a database whose rows were all written anew (a copy): every
/// desk's position becomes unknown, so each reads whole once.
void restartChangeLog(Connection& connection);

} // namespace docreg
