// The change log's reader on SQLite: positions by the newest entry seen, skipped while nothing was committed.
#pragma once

#include "store/ChangeLog.h"

namespace docreg {

/// SQLite lets one connection write at a time, and an entry's seq is taken inside the writing transaction, so
/// entries become visible in the order of their numbers: everything after the newest entry a reader saw is new.
/// Its data_version moves only when another connection commits, and the connection's own change count only when it
/// writes; while neither moved, nothing changed and the log is not read at all. A position taken inside a
/// transaction that rolled back finds its newest entry gone.
class SqliteChangeLog final : public ChangeLog {
public:
    /// The connection must outlive the log.
    explicit SqliteChangeLog(Connection& connection) : ChangeLog(connection) {}

private:
    std::unique_ptr<ChangePosition> readPosition() override;
    std::optional<TableChanges> readChanges(const ChangePosition& since, std::string_view table) override;
    bool takesStatementsAfterFailure() const override { return true; }
    void rememberRead(const ChangePosition& position);

    /// The log as last read outside a transaction, with the counters of then; while neither counter moves, a new
    /// position is this one again and the log is not read. A position can only be older than the log this way,
    /// never newer, and an older one only reads an entry again.
    std::unique_ptr<ChangePosition> lastRead_;
};

} // namespace docreg
