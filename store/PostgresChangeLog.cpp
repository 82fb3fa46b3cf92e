// The change log read on PostgreSQL: the snapshot read with, and the entries of the transactions it did not see.
#include "store/PostgresChangeLog.h"

#include "db/Text.h"
#include "store/ChangeLogRead.h"

namespace docreg {
namespace {

struct PostgresPosition final : LogPosition {
    /// The reader's own transaction, when it had one.
    std::optional<int64_t> openXact;
    // The snapshot read with; entries of transactions at or above xmax or in `pending` are unseen.
    int64_t xmin = 0;
    int64_t xmax = 0;
    std::vector<int64_t> pending;
};

/// Reads pg_current_snapshot()'s text, "xmin:xmax:xip,xip,...", into the position, with the reader's own
/// transaction among the pending ones.
void readSnapshot(std::string_view text, std::optional<int64_t> ownXact, PostgresPosition& position) {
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

const std::string kLog = kChangeLogTable;
const std::string kState = kChangeLogStateTable;

} // namespace

std::unique_ptr<ChangePosition> PostgresChangeLog::readPosition() {
    auto position = std::make_unique<PostgresPosition>();
    position->inTransaction = connection_.inTransaction();
    auto rows = connection_.query("SELECT s.epoch, pg_current_snapshot()::text, pg_current_xact_id_if_assigned(),"
                                  " m.seq, m.xact_id FROM " +
                                  kState + " s" + kNewestEntryJoin);
    if (!rows->next() || rows->isNull(3))
        return nullptr;
    position->epoch = rows->integerAt(0);
    readSnapshot(rows->textAt(1), rows->isNull(2) ? std::nullopt : std::optional(rows->integerAt(2)), *position);
    position->newestSeq = rows->integerAt(3);
    position->newestStamp = rows->integerAt(4);
    return position;
}

std::optional<TableChanges> PostgresChangeLog::readChanges(const ChangePosition& since, std::string_view table) {
    const PostgresPosition& from = positionOf<PostgresPosition>(since);
    auto next = std::make_unique<PostgresPosition>();
    next->inTransaction = connection_.inTransaction();
    Value openXact = from.openXact ? Value::integer(*from.openXact) : Value();
    auto rows = connection_.query(
        "SELECT s.epoch, s.trimmed_xact, pg_current_snapshot()::text, pg_current_xact_id_if_assigned(),"
        " pg_xact_status(?), p.xact_id, m.seq, m.xact_id, l.row_key FROM " +
            kState + " s LEFT JOIN " + kLog + " p ON p.seq = ?" + kNewestEntryJoin + " LEFT JOIN " + kLog +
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
