// The change log's reader: positions, their checks, and the keys a table's entries name.
#include "store/ChangeLog.h"

#include "db/DatabaseError.h"
#include "db/Text.h"
#include "store/ChangeLogSchema.h"

#include <algorithm>

namespace docreg {
namespace {

struct LogPosition final : ChangePosition {
    int64_t epoch = 0;
    int64_t newestSeq = 0;
    int64_t newestStamp = 0; ///< SQLite: the entry's stamp; PostgreSQL: its xact_id
    /// Taken inside a transaction that may roll back what the reader saw (on PostgreSQL, its xact_id when it
    /// had one).
    bool inTransaction = false;
    std::optional<int64_t> openXact;
    // SQLite: the counters that tell whether anything changed since.
    std::optional<int64_t> dataVersion;
    std::optional<int64_t> ownChanges;
    // PostgreSQL: the snapshot read with; entries of transactions at or above xmax or in `pending` are unseen.
    int64_t xmin = 0;
    int64_t xmax = 0;
    std::vector<int64_t> pending;
};

const LogPosition& logPosition(const ChangePosition& position) {
    auto* own = dynamic_cast<const LogPosition*>(&position);
    if (!own)
        throw DatabaseError("Internal error: a change position from another source was given to the change log.");
    return *own;
}

/// Reads pg_current_snapshot()'s text, "xmin:xmax:xip,xip,...", into the position, with the reader's own
/// transaction among the pending ones.
void readSnapshot(std::string_view text, std::optional<int64_t> ownXact, LogPosition& position) {
    auto number = [&](char end) {
        size_t stop = std::min(text.find(end), text.size());
        std::optional<int64_t> value = parseInteger(text.substr(0, stop));
        if (!value)
            throw DatabaseError("The server's snapshot \"" + std::string(text) + "\" cannot be read.");
        text.remove_prefix(std::min(stop + 1, text.size()));
        return *value;
    };
    position.xmin = number(':');
    position.xmax = number(':');
    position.pending.clear();
    while (!text.empty())
        position.pending.push_back(number(','));
    if (ownXact)
        position.pending.push_back(*ownXact);
    position.openXact = ownXact;
}

/// The pending transactions as a PostgreSQL array literal.
std::string arrayLiteral(const std::vector<int64_t>& values) {
    std::string text = "{";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? "," : "") + std::to_string(values[i]);
    return text + "}";
}

void sortUnique(std::vector<int64_t>& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

const std::string kLog = kChangeLogTable;
const std::string kState = kChangeLogStateTable;
/// The newest entry, joined as `m`.
const std::string kNewest = " LEFT JOIN " + kLog + " m ON m.seq = (SELECT max(seq) FROM " + kLog + ")";

} // namespace

bool ChangeLog::present() {
    if (!present_)
        present_ = hasChangeLog(connection_);
    return present_;
}

template <typename Result, typename Read>
Result ChangeLog::readLog(Read read) {
    try {
        return read();
    } catch (const DatabaseError&) {
        // A log that was there and is not now: the database was replaced by a copy made before it. PostgreSQL
        // takes no statement inside a transaction that failed, so there the failure stands as it is.
        bool canAsk = connection_.dialect() == SqlDialect::Sqlite || !connection_.inTransaction();
        if (!canAsk || hasChangeLog(connection_))
            throw;
        present_ = false;
        return Result();
    }
}

std::unique_ptr<ChangePosition> ChangeLog::position() {
    if (!present())
        return nullptr;
    return readLog<std::unique_ptr<ChangePosition>>(
        [this] { return connection_.dialect() == SqlDialect::Sqlite ? sqlitePosition() : postgresPosition(); });
}

std::optional<TableChanges> ChangeLog::changesSince(const ChangePosition& since, std::string_view table) {
    logPosition(since);
    if (!present())
        return std::nullopt;
    std::string name = foldCase(table);
    return readLog<std::optional<TableChanges>>([&] {
        return connection_.dialect() == SqlDialect::Sqlite ? sqliteChanges(since, name) : postgresChanges(since, name);
    });
}

std::unique_ptr<ChangePosition> ChangeLog::sqlitePosition() {
    auto position = std::make_unique<LogPosition>();
    // Counted before the log is read: a commit in between moves them past the position, never the other way.
    position->dataVersion = connection_.dataVersion();
    position->ownChanges = connection_.ownChangeCount();
    position->inTransaction = connection_.inTransaction();
    if (lastRead_ && !position->inTransaction) {
        const LogPosition& last = logPosition(*lastRead_);
        if (last.dataVersion == position->dataVersion && last.ownChanges == position->ownChanges)
            return std::make_unique<LogPosition>(last);
    }
    auto rows = connection_.query("SELECT s.epoch, m.seq, m.stamp FROM " + kState + " s" + kNewest);
    if (!rows->next() || rows->isNull(1))
        return nullptr;
    position->epoch = rows->integerAt(0);
    position->newestSeq = rows->integerAt(1);
    position->newestStamp = rows->integerAt(2);
    rememberRead(*position);
    return position;
}

void ChangeLog::rememberRead(const ChangePosition& position) {
    const LogPosition& read = logPosition(position);
    if (read.inTransaction)
        lastRead_.reset();
    else
        lastRead_ = std::make_unique<LogPosition>(read);
}

std::optional<TableChanges> ChangeLog::sqliteChanges(const ChangePosition& since, std::string_view table) {
    const LogPosition& from = logPosition(since);
    auto next = std::make_unique<LogPosition>();
    next->dataVersion = connection_.dataVersion();
    next->ownChanges = connection_.ownChangeCount();
    next->inTransaction = connection_.inTransaction();
    if (!from.inTransaction && next->dataVersion == from.dataVersion && next->ownChanges == from.ownChanges) {
        *next = from;
        return TableChanges{{}, std::move(next)};
    }
    auto rows = connection_.query(
        "SELECT s.epoch, s.trimmed_seq, p.stamp, m.seq, m.stamp, l.row_key FROM " + kState + " s LEFT JOIN " + kLog +
            " p ON p.seq = ?" + kNewest + " LEFT JOIN " + kLog + " l ON l.seq > ? AND l.table_name = ?",
        {Value::integer(from.newestSeq), Value::integer(from.newestSeq), Value::text(std::string(table))});
    TableChanges changes;
    bool first = true;
    while (rows->next()) {
        if (first) {
            first = false;
            bool sameEntry = !rows->isNull(2) && rows->integerAt(2) == from.newestStamp;
            if (rows->integerAt(0) != from.epoch || rows->integerAt(1) > from.newestSeq || !sameEntry ||
                rows->isNull(3))
                return std::nullopt;
            next->epoch = from.epoch;
            next->newestSeq = rows->integerAt(3);
            next->newestStamp = rows->integerAt(4);
        }
        if (!rows->isNull(5))
            changes.keys.push_back(rows->integerAt(5));
    }
    if (first)
        return std::nullopt;
    sortUnique(changes.keys);
    rememberRead(*next);
    changes.position = std::move(next);
    return changes;
}

std::unique_ptr<ChangePosition> ChangeLog::postgresPosition() {
    auto position = std::make_unique<LogPosition>();
    position->inTransaction = connection_.inTransaction();
    auto rows = connection_.query("SELECT s.epoch, pg_current_snapshot()::text, pg_current_xact_id_if_assigned(),"
                                  " m.seq, m.xact_id FROM " +
                                  kState + " s" + kNewest);
    if (!rows->next() || rows->isNull(3))
        return nullptr;
    position->epoch = rows->integerAt(0);
    readSnapshot(rows->textAt(1), rows->isNull(2) ? std::nullopt : std::optional(rows->integerAt(2)), *position);
    position->newestSeq = rows->integerAt(3);
    position->newestStamp = rows->integerAt(4);
    return position;
}

std::optional<TableChanges> ChangeLog::postgresChanges(const ChangePosition& since, std::string_view table) {
    const LogPosition& from = logPosition(since);
    auto next = std::make_unique<LogPosition>();
    next->inTransaction = connection_.inTransaction();
    Value openXact = from.openXact ? Value::integer(*from.openXact) : Value();
    auto rows = connection_.query(
        "SELECT s.epoch, s.trimmed_xact, pg_current_snapshot()::text, pg_current_xact_id_if_assigned(),"
        " pg_xact_status(?), p.xact_id, m.seq, m.xact_id, l.row_key FROM " +
            kState + " s LEFT JOIN " + kLog + " p ON p.seq = ?" + kNewest + " LEFT JOIN " + kLog +
            " l ON (l.xact_id >= ? OR l.xact_id = ANY (?::xid8[])) AND l.table_name = ?",
        {openXact, Value::integer(from.newestSeq), Value::integer(from.xmax), Value::text(arrayLiteral(from.pending)),
         Value::text(std::string(table))});
    TableChanges changes;
    bool first = true;
    while (rows->next()) {
        if (first) {
            first = false;
            bool sameEntry = !rows->isNull(5) && rows->integerAt(5) == from.newestStamp;
            if (rows->integerAt(0) != from.epoch || rows->integerAt(1) >= from.xmin || !sameEntry || rows->isNull(6))
                return std::nullopt;
            std::optional<int64_t> currentXact;
            if (!rows->isNull(3))
                currentXact = rows->integerAt(3);
            // What the reader saw of a transaction of its own stands only if that transaction committed.
            if (from.openXact && currentXact != from.openXact && rows->textAt(4) != "committed")
                return std::nullopt;
            next->epoch = from.epoch;
            readSnapshot(rows->textAt(2), currentXact, *next);
            next->newestSeq = rows->integerAt(6);
            next->newestStamp = rows->integerAt(7);
        }
        if (!rows->isNull(8))
            changes.keys.push_back(rows->integerAt(8));
    }
    if (first)
        return std::nullopt;
    sortUnique(changes.keys);
    changes.position = std::move(next);
    return changes;
}

} // namespace docreg
