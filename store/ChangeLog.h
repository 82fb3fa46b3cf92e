// Reading the database's change log: which rows of a table changed since a snapshot was read.
#pragma once

#include "dataset/ChangeFeed.h"
#include "db/Connection.h"

namespace docreg {

/// The rules that make a position safe, one per engine:
///
/// SQLite lets one connection write at a time, and an entry's seq is taken inside the writing transaction, so
/// entries become visible in the order of their numbers: everything after the newest entry a reader saw is new.
/// Its data_version moves only when another connection commits, and the connection's own change count only
/// when it writes; while neither moved, nothing changed and the log is not read at all.
///
/// PostgreSQL takes sequence numbers outside commit order: a transaction that took seq 10 may commit after one
/// that took 11, so "after the newest seq seen" would lose entry 10. The reader keeps instead the snapshot it
/// read with (pg_current_snapshot(): xmin, xmax and the transactions in progress). An entry was visible then
/// exactly when its transaction (xact_id) lies below xmax, is not in the in-progress list, and had committed;
/// so every entry the reader has not seen belongs to a transaction at or above xmax or in that list, and the
/// next read takes exactly those. The log's query and the snapshot come from one statement, hence agree; the
/// rows are read afterwards, so they are at least as new. A reader inside a transaction of its own adds that
/// transaction to the list, as it may write more after reading. Entries trimmed away from a transaction at or
/// above the snapshot's xmin might have been unseen: then the log cannot answer.
///
/// Either way a position also holds the log's epoch and its newest entry with that entry's stamp or xact_id.
/// The log cannot answer, and the table must be read whole, when the epoch changed (the log started afresh),
/// that entry is gone or is another (the database was restored from before it, or the transaction that wrote
/// it rolled back), the log was trimmed past the position, or the log is gone. A position taken inside a
/// transaction may have seen that transaction's own changes: if the transaction rolled back (SQLite: its
/// newest entry is gone; PostgreSQL: pg_xact_status says so), the log cannot answer.
class ChangeLog final : public ChangeFeed {
public:
    /// The connection must outlive the log.
    explicit ChangeLog(Connection& connection) : connection_(connection) {}

    std::unique_ptr<ChangePosition> position() override;
    std::optional<TableChanges> changesSince(const ChangePosition& since, std::string_view table) override;

private:
    /// Whether the database has the log; checked again on each call until it has.
    bool present();
    /// Runs a read of the log; a log that has gone since is no error but no answer (an empty Result).
    template <typename Result, typename Read>
    Result readLog(Read read);

    std::unique_ptr<ChangePosition> sqlitePosition();
    void rememberRead(const ChangePosition& position);
    std::unique_ptr<ChangePosition> postgresPosition();
    std::optional<TableChanges> sqliteChanges(const ChangePosition& since, std::string_view table);
    std::optional<TableChanges> postgresChanges(const ChangePosition& since, std::string_view table);

    Connection& connection_;
    bool present_ = false;
    /// SQLite: the log as last read outside a transaction, with the counters of then; while neither counter
    /// moves, a new position is this one again and the log is not read. A position can only be older than the log
    /// this way, never newer, and an older one only reads an entry again.
    std::unique_ptr<ChangePosition> lastRead_;
};

} // namespace docreg
