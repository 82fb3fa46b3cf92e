// The change log's reader on PostgreSQL: positions by the snapshot read with, as sequence numbers are taken
// outside commit order.
#pragma once

#include "store/ChangeLog.h"

namespace docreg {

/// PostgreSQL takes sequence numbers outside commit order: a transaction that took seq 10 may commit after one
/// that took 11, so "after the newest seq seen" would lose entry 10. The reader keeps instead the snapshot it
/// read with (pg_current_snapshot(): xmin, xmax and the transactions in progress). An entry was visible then
/// exactly when its transaction (xact_id) lies below xmax, is not in the in-progress list, and had committed;
/// so every entry the reader has not seen belongs to a transaction at or above xmax or in that list, and the
/// next read takes exactly those. The log's query and the snapshot come from one statement, hence agree; the
/// rows are read afterwards, so they are at least as new. A reader inside a transaction of its own adds that
/// transaction to the list, as it may write more after reading; pg_xact_status tells later whether it committed.
/// Entries trimmed away from a transaction at or above the snapshot's xmin might have been unseen: then the log
/// cannot answer.
class PostgresChangeLog final : public ChangeLog {
public:
    /// The connection must outlive the log.
    explicit PostgresChangeLog(Connection& connection) : ChangeLog(connection) {}

private:
    std::unique_ptr<ChangePosition> readPosition() override;
    std::optional<TableChanges> readChanges(const ChangePosition& since, std::string_view table) override;
    /// The server takes no statement inside a transaction that failed.
    bool takesStatementsAfterFailure() const override { return !connection_.inTransaction(); }
};

} // namespace docreg
