// Trimming the change log by age, recording the trimmed horizon in the log's state.
#include "store/ChangeLogTrim.h"

#include "db/DatabaseError.h"
#include "store/ChangeLogSchema.h"

#include <string>

namespace docreg {
namespace {

// Removes old entries and raises the trimmed horizon in the state row within one transaction, so a
// failure undoes both. SQLite needs two statements, and the horizon comes first because it is
// computed from the entries about to go; PostgreSQL does both in one. Each engine spares the
// newest entry, so the log is never emptied and readers still find an entry to compare with.
const std::string kLog = kChangeLogTable;
const std::string kState = kChangeLogStateTable;

int64_t trimSqlite(Connection& connection, int keepDays) {
    std::string old = " FROM " + kLog +
                      " WHERE changed_at < strftime('%Y-%m-%d %H:%M:%f', 'now', ?) AND seq < "
                      "(SELECT max(seq) FROM " +
                      kLog + ")";
    // Thirty days give the modifier '-30 days', which SQLite's date function subtracts from now.
    Value age = Value::text("-" + std::to_string(keepDays) + " days");
    // If entries up to 40 are old, a horizon of 25 becomes 40. With nothing old the inner max is
    // null, and SQLite's two-argument max would return null too, so coalesce supplies 0 and the
    // horizon stays.
    connection.execute(
        "UPDATE " + kState + " SET trimmed_seq = max(trimmed_seq, coalesce((SELECT max(seq)" + old + "), 0))", {age});
    return connection.execute("DELETE" + old, {age});
}

int64_t trimPostgres(Connection& connection, int keepDays) {
    // PostgreSQL runs the horizon update although the final SELECT never reads it. greatest
    // ignores nulls, so an empty `gone` leaves both horizons as they were.
    auto rows =
        connection.query("WITH gone AS (DELETE FROM " + kLog +
                             " WHERE changed_at < now() - make_interval(days => ?) AND seq <> (SELECT max(seq) FROM " +
                             kLog + ") RETURNING seq, xact_id), horizon AS (UPDATE " + kState +
                             " SET trimmed_seq = greatest(trimmed_seq, (SELECT max(seq) FROM gone)),"
                             " trimmed_xact = greatest(trimmed_xact, (SELECT max(xact_id) FROM gone)))"
                             " SELECT count(*) FROM gone",
                         {Value::integer(keepDays)});
    rows->next();
    return rows->integerAt(0);
}

} // namespace

int64_t trimChangeLog(Connection& connection, int keepDays) {
    if (keepDays < 0)
        throw DatabaseError("The number of days to keep cannot be negative.");
    if (!hasChangeLog(connection))
        throw DatabaseError("The database keeps no change log; docreg-db upgrade adds it.");
    connection.beginTransaction();
    try {
        int64_t removed = connection.dialect() == SqlDialect::Sqlite ? trimSqlite(connection, keepDays)
                                                                     : trimPostgres(connection, keepDays);
        connection.commit();
        return removed;
    } catch (...) {
        connection.rollback();
        throw;
    }
}

} // namespace docreg
