// The server engine: a PostgreSQL database shared by the copies of the program on every desk of an office.
#pragma once

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/PostgresAnswerWait.h"
#include "db/SessionLimits.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace docreg {

class ConnectionString;
class PostgresBulkInsert;
class PostgresRowStream;

/// Names are written unquoted, so the server folds them to lower case, and tableColumns reports them so.
/// Parameters travel as text and the server gives them the type their place in the statement asks for, so
/// the integers 0/1 of a yes/no column and the ISO text of a date-time arrive as boolean and timestamp.
/// Results come back the way the SQLite engine gives them: yes/no as 1/0, a date-time at midnight as its date.
///
/// A statement that waited out the session's lock wait fails as LockWait, one past its bound as StatementTimeout.
/// A broken connection, or a server that gives no answer within the statement bound and kAnswerGraceSeconds,
/// fails the call as ConnectionLost; the next call connects again (and listens again on its channels) before it
/// runs, except that a transaction open when the connection broke is never carried over: calls fail as
/// ConnectionLost until it has been rolled back. Connecting, again or at first, never blocks longer than a tick of the
/// wait observer, and takes at most the string's "Timeout" (15 s without one). The observer hears every wait on the
/// server: a cancel it asks for ends the statement on the server (Cancelled, the statement without effect) or, when
/// the server does not confirm it at once, ends the connection (Cancelled, the outcome unknown).
class PostgresConnection final : public Connection {
public:
    /// Connects with the keys of a "Provider=PostgreSQL" connection string (see libpqParameters), bounded by
    /// `limits` where the string sets none.
    explicit PostgresConnection(const ConnectionString& settings, const SessionLimits& limits = {},
                                WaitObserver* observer = nullptr);
    ~PostgresConnection() override;

    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    int64_t execute(std::string_view sql, const std::vector<Value>& parameters = {}) override;
    /// The whole result is fetched at once, so other statements may run while a result set is read.
    std::unique_ptr<ResultSet> query(std::string_view sql, const std::vector<Value>& parameters = {}) override;
    /// Rows one at a time as the server sends them, in binary form where every column's type has one.
    std::unique_ptr<ResultSet> stream(std::string_view sql, const std::vector<Value>& parameters = {}) override;
    /// The value this session last took from the table's counter sequence.
    int64_t lastInsertId(std::string_view table) override;
    std::vector<ColumnInfo> tableColumns(std::string_view table) override;
    SqlDialect dialect() const override { return SqlDialect::Postgres; }
    bool lockRow(std::string_view table, std::string_view keyColumn, const Value& key) override;
    /// The tables of the current schema (the first on the search path).
    std::vector<std::string> tableNames() override;
    /// The counter is the column's sequence (an identity column's or a serial's).
    int64_t counterValue(std::string_view table, std::string_view column) override;
    void setCounterValue(std::string_view table, std::string_view column, int64_t lastValue) override;
    /// COPY FROM STDIN. Until the load is finished or abandoned, every other call on this connection but dialect()
    /// is refused with an error, as the load's thread sends on it.
    std::unique_ptr<BulkInsert> bulkInsert(std::string_view table, const std::vector<std::string>& columns) override;
    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    std::optional<int64_t> dataVersion() override { return std::nullopt; }
    std::optional<int64_t> ownChangeCount() override { return std::nullopt; }
    /// LISTEN on the channel. Notifications arrive when the notifying transaction commits; libpq keeps those
    /// that come during other statements until takeNotifications().
    bool listen(const std::string& channel) override;
    int notificationSocket() const override;
    std::vector<Notification> takeNotifications() override;
    int64_t reconnections() const override { return reconnections_; }

private:
    /// Sends the statement and waits for its answer, at most the answer bound.
    std::unique_ptr<pg_result, void (*)(pg_result*)> run(std::string_view sql, const std::vector<Value>& parameters);
    /// The failure of the last call as its kind (see the class comment).
    DatabaseError failure(const pg_result* result) const;
    /// Before a call: connects again when the connection was lost, unless a transaction was lost with it.
    void reconnectIfLost();
    bool lost() const;

    /// The error of any call made while a bulk load holds the connection.
    void refuseWhileLoading() const;
    /// Before another statement: refused during a bulk load; the rows a stream has not received yet are taken
    /// into memory, so that the server can take the statement.
    void freeConnection();

    pg_conn* connection_ = nullptr;
    PostgresRowStream* receivingStream_ = nullptr;
    PostgresBulkInsert* loading_ = nullptr; ///< the load in COPY on this connection, until it ends
    PostgresAnswerWait answers_;            ///< the answer bound and the wait observer, shared with a receiving stream
    int connectBoundMs_ = 0;                ///< how long a connect may take: the string's "Timeout"
    bool transactionOpen_ = false;          ///< BEGIN sent, COMMIT or ROLLBACK not yet
    std::vector<std::string> channels_;     ///< listened to, again after every reconnection
    int64_t reconnections_ = 0;
};

} // namespace docreg
