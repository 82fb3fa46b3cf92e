// The change log read on SQLite: the newest entry seen, and the entries after it.
#include "store/SqliteChangeLog.h"

#include "store/ChangeLogRead.h"

namespace docreg {
namespace {

// Answers what changed since a position, reading the log only when a counter has moved.
// readPosition compares the connection's counters with those in lastRead_, readChanges with those
// in the caller's position; if both match, neither queries the log. Otherwise each reads it and
// hands the new position to rememberRead. A null position or an empty optional means that the log
// can't tell.
struct SqlitePosition final : LogPosition {
    // The counters that tell whether anything changed since.
    std::optional<int64_t> dataVersion;
    std::optional<int64_t> ownChanges;
};

const std::string kLog = kChangeLogTable;
const std::string kState = kChangeLogStateTable;

} // namespace

std::unique_ptr<ChangePosition> SqliteChangeLog::readPosition() {
    auto position = std::make_unique<SqlitePosition>();
    // Counted before the log is read: a commit in between moves them past the position, never the other way.
    position->dataVersion = connection_.dataVersion();
    position->ownChanges = connection_.ownChangeCount();
    position->inTransaction = connection_.inTransaction();
    // Inside a transaction the log is read each time, since lastRead_ holds only what was seen
    // outside one.
    if (lastRead_ && !position->inTransaction) {
        const SqlitePosition& last = positionOf<SqlitePosition>(*lastRead_);
        if (last.dataVersion == position->dataVersion && last.ownChanges == position->ownChanges)
            return std::make_unique<SqlitePosition>(last);
    }
    auto rows = connection_.query("SELECT s.epoch, m.seq, m.stamp FROM " + kState + " s" + kNewestEntryJoin);
    if (!rows->next() || rows->isNull(1))
        return nullptr;
    position->epoch = rows->integerAt(0);
    position->newestSeq = rows->integerAt(1);
    position->newestStamp = rows->integerAt(2);
    rememberRead(*position);
    return position;
}

void SqliteChangeLog::rememberRead(const ChangePosition& position) {
    const SqlitePosition& read = positionOf<SqlitePosition>(position);
    // An entry seen inside a transaction may vanish with a rollback, so such a position is never
    // kept for reuse, and the one kept before is dropped.
    if (read.inTransaction)
        lastRead_.reset();
    else
        lastRead_ = std::make_unique<SqlitePosition>(read);
}

std::optional<TableChanges> SqliteChangeLog::readChanges(const ChangePosition& since, std::string_view table) {
    const SqlitePosition& from = positionOf<SqlitePosition>(since);
    auto next = std::make_unique<SqlitePosition>();
    next->dataVersion = connection_.dataVersion();
    next->ownChanges = connection_.ownChangeCount();
    next->inTransaction = connection_.inTransaction();
    // A position taken inside a transaction gets no shortcut: its newest entry has to be looked up
    // again.
    if (!from.inTransaction && next->dataVersion == from.dataVersion && next->ownChanges == from.ownChanges) {
        *next = from;
        return TableChanges{{}, std::move(next)};
    }
    // A single statement, so that the state, the caller's entry, the newest entry and the keys
    // belong to one view of the log. The left joins keep the state's row when no entry matches.
    auto rows = connection_.query(
        "SELECT s.epoch, s.trimmed_seq, p.stamp, m.seq, m.stamp, l.row_key FROM " + kState + " s LEFT JOIN " + kLog +
            " p ON p.seq = ?" + kNewestEntryJoin + " LEFT JOIN " + kLog + " l ON l.seq > ? AND l.table_name = ?",
        {Value::integer(from.newestSeq), Value::integer(from.newestSeq), Value::text(std::string(table))});
    TableChanges changes;
    bool first = true;
    while (rows->next()) {
        if (first) {
            first = false;
            bool sameEntry = !rows->isNull(2) && rows->integerAt(2) == from.newestStamp;
            // The caller must start over when the epoch differs, entries it never saw were
            // trimmed, its own entry is gone or bears another stamp, or there is no newest entry.
            // From position 40, a trimmed_seq of 41 means a missed entry; 40 passes that test.
            if (rows->integerAt(0) != from.epoch || rows->integerAt(1) > from.newestSeq || !sameEntry ||
                rows->isNull(3))
                return std::nullopt;
            next->epoch = from.epoch;
            next->newestSeq = rows->integerAt(3);
            next->newestStamp = rows->integerAt(4);
        }
        // NULL here means no later entry for this table; the position still moves on to the newest
        // entry.
        if (!rows->isNull(5))
            changes.keys.push_back(rows->integerAt(5));
    }
    // No row at all: the state table is empty.
    if (first)
        return std::nullopt;
    // A row changed several times has several entries, so its key may have been collected more
    // than once.
    sortUnique(changes.keys);
    // Must come before the move below, which leaves next empty.
    rememberRead(*next);
    changes.position = std::move(next);
    return changes;
}

} // namespace docreg
