// Reading the database's change log: which rows of a table changed since a snapshot was read, each engine in its
// own way (SqliteChangeLog, PostgresChangeLog), chosen when the connection opens.
#pragma once

#include "dataset/ChangeFeed.h"
#include "db/Connection.h"

#include <memory>

namespace docreg {

/// A position holds the log's epoch and its newest entry with that entry's stamp or xact_id. The log cannot
/// answer, and the table must be read whole, when the epoch changed (the log started afresh), that entry is gone
/// or is another (the database was restored from before it, or the transaction that wrote it rolled back), the
/// log was trimmed past the position, or the log is gone. A position taken inside a transaction may have seen that
/// transaction's own changes: if the transaction rolled back, the log cannot answer.
class ChangeLog : public ChangeFeed {
public:
    /// The reader for the connection's engine; the connection must outlive it.
    static std::unique_ptr<ChangeLog> forEngine(Connection& connection);

    std::unique_ptr<ChangePosition> position() final;
    std::optional<TableChanges> changesSince(const ChangePosition& since, std::string_view table) final;

protected:
    explicit ChangeLog(Connection& connection) : connection_(connection) {}

    /// The engine's reads of the log; `table` comes folded to lower case, as the log names it.
    virtual std::unique_ptr<ChangePosition> readPosition() = 0;
    virtual std::optional<TableChanges> readChanges(const ChangePosition& since, std::string_view table) = 0;
    /// Whether the connection takes another statement after one that failed.
    virtual bool takesStatementsAfterFailure() const = 0;

    Connection& connection_;

private:
    /// Runs a read of the log; a log that has gone since is no error but no answer (an empty Result).
    template <typename Result, typename Read>
    Result readLog(Read read);
};

} // namespace docreg
