// The change log's reader for each engine, and what a read does when the log has gone.
#include "store/ChangeLog.h"

#include "db/DatabaseError.h"
#include "db/Text.h"
#include "store/ChangeLogSchema.h"
#include "store/PostgresChangeLog.h"
#include "store/SqliteChangeLog.h"

namespace docreg {

std::unique_ptr<ChangeLog> ChangeLog::forEngine(Connection& connection) {
    if (connection.dialect() == SqlDialect::Sqlite)
        return std::make_unique<SqliteChangeLog>(connection);
    return std::make_unique<PostgresChangeLog>(connection);
}

template <typename Result, typename Read>
Result ChangeLog::readLog(Read read) {
    try {
        return read();
    } catch (const DatabaseError& error) {
        // A log that was there and is not now: the database was replaced by a copy made before it. Where the
        // connection takes no statement after the failure, the failure stands as it is; so does a wait that was
        // cancelled or given up, which another statement would only begin again.
        const DatabaseErrorKind kind = error.kind();
        bool waitEnded = kind == DatabaseErrorKind::Cancelled || kind == DatabaseErrorKind::LockWait ||
                         kind == DatabaseErrorKind::StatementTimeout;
        if (waitEnded || !takesStatementsAfterFailure() || hasChangeLog(connection_))
            throw;
        return Result();
    }
}

std::unique_ptr<ChangePosition> ChangeLog::position() {
    return readLog<std::unique_ptr<ChangePosition>>([this] { return readPosition(); });
}

std::optional<TableChanges> ChangeLog::changesSince(const ChangePosition& since, std::string_view table) {
    std::string name = foldCase(table);
    return readLog<std::optional<TableChanges>>([&] { return readChanges(since, name); });
}

} // namespace docreg
