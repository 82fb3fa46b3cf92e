// The engine-neutral database connection: everything above it runs unchanged on SQLite or PostgreSQL.
#pragma once

#include "db/FieldKind.h"
#include "db/Value.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// The SQL an engine speaks where statements must differ (column types, triggers); everything else is shared.
enum class SqlDialect { Sqlite, Postgres };

/// A forward-only cursor over a statement's result. Text views stay valid until the next call to next().
class ResultSet {
public:
    virtual ~ResultSet() = default;
    virtual int columnCount() const = 0;
    virtual std::string columnName(int column) const = 0;
    /// Moves to the next row; false at the end.
    virtual bool next() = 0;
    virtual bool isNull(int column) const = 0;
    virtual int64_t integerAt(int column) const = 0;
    virtual std::string_view textAt(int column) const = 0;
    /// integerAt, or nothing for NULL, in one look at the cell: for readers of a million cells.
    virtual std::optional<int64_t> integerOrNull(int column) const {
        if (isNull(column))
            return std::nullopt;
        return integerAt(column);
    }
    /// textAt, or nothing for NULL, in one look at the cell.
    virtual std::optional<std::string_view> textOrNull(int column) const {
        if (isNull(column))
            return std::nullopt;
        return textAt(column);
    }
};

/// A table column as the engine describes it.
struct ColumnInfo {
    std::string name;
    FieldKind kind = FieldKind::Text;
    int size = 0; ///< characters for text; 0 where unlimited
};

/// A notification the server sent on a channel this connection listens to.
struct Notification {
    std::string channel;
    std::string payload;
};

/// Rows appended to one table as fast as the engine takes them: PostgreSQL streams them with COPY, SQLite runs
/// one prepared INSERT per row. The caller holds the transaction. Until finish() returns, the connection runs
/// no other statement (on PostgreSQL, whose connection is the load's until then, any other call on it is an error);
/// an unfinished load is abandoned, and the transaction must then be rolled back.
class BulkInsert {
public:
    virtual ~BulkInsert() = default;
    /// One row: a value per column given to bulkInsert, in that order. A yes/no column takes 0 or 1, a date-time
    /// its ISO text.
    virtual void addRow(const std::vector<Value>& values) = 0;
    /// Sends what is left and ends the load; an error of any row surfaces here at the latest.
    virtual void finish() = 0;
};

/// Statements use `?` for parameters and plain (unquoted) identifiers; the engine adapts both.
/// Every failure is a DatabaseError whose message is the engine's own text.
class Connection {
public:
    virtual ~Connection() = default;

    /// Runs a statement that returns no rows; returns the number of rows it changed.
    virtual int64_t execute(std::string_view sql, const std::vector<Value>& parameters = {}) = 0;
    virtual std::unique_ptr<ResultSet> query(std::string_view sql, const std::vector<Value>& parameters = {}) = 0;
    /// For reads of many rows of stored columns, by a SELECT without side effects (the engine may run it twice):
    /// rows come as the engine reads them, in its most direct form, so memory stays flat however many there
    /// are. Other statements may still run while the result set is open; on an engine that cannot interleave
    /// them, the rest of the rows is first read into memory.
    virtual std::unique_ptr<ResultSet> stream(std::string_view sql, const std::vector<Value>& parameters = {}) {
        return query(sql, parameters);
    }
    /// The counter value given to the row inserted last on this connection; `table` names the table that INSERT
    /// wrote to, whose counter the engine reads (not a number its triggers took meanwhile).
    virtual int64_t lastInsertId(std::string_view table) = 0;
    /// The table's columns in their stored order; an error naming the table when it does not exist.
    virtual std::vector<ColumnInfo> tableColumns(std::string_view table) = 0;
    virtual SqlDialect dialect() const = 0;
    /// The database's own tables (not the engine's catalog), spelled as the engine stores them.
    virtual std::vector<std::string> tableNames() = 0;

    /// The last value the counter column gave out, or 0 when it has given none. Deleting the row that got it
    /// does not take it back: the next value still follows it.
    virtual int64_t counterValue(std::string_view table, std::string_view column) = 0;
    /// Makes the counter give `lastValue + 1` next. Rows inserted with their own keys do not move a counter on
    /// every engine, so a copy sets it when the rows are in.
    virtual void setCounterValue(std::string_view table, std::string_view column, int64_t lastValue) = 0;
    /// Starts a bulk load of `columns` of `table`; see BulkInsert.
    virtual std::unique_ptr<BulkInsert> bulkInsert(std::string_view table, const std::vector<std::string>& columns) = 0;

    /// Transactions do not nest: beginning one while one is active is an error, on every engine. On SQLite it
    /// takes the database's write lock at once. Rolling back without a transaction does nothing.
    virtual void beginTransaction() = 0;
    /// As beginTransaction, but where it takes a lock of the whole database (SQLite) it waits at most `lockWait`
    /// for another connection to let that lock go, instead of the connection's usual wait.
    virtual void beginTransactionWaitingAtMost(std::chrono::milliseconds /*lockWait*/) { beginTransaction(); }
    virtual void commit() = 0;
    virtual void rollback() = 0;
    /// Inside a transaction: keeps other connections from changing the row of `table` whose `keyColumn` equals
    /// `key` until the transaction ends, waiting while another holds it; tells whether the row exists. Writers
    /// that lock the same row first thus take turns. SQLite's transaction holds the whole database's write lock
    /// already; PostgreSQL locks the one row.
    virtual bool lockRow(std::string_view table, std::string_view keyColumn, const Value& key) = 0;
    virtual bool inTransaction() const = 0;

    // How this connection learns that the database changed. Each engine offers what it has: a number to poll
    // (SQLite) or notifications on a socket (PostgreSQL); what changed is for the caller to read.

    /// A number that moves whenever another connection has committed to the database, and only then; nothing
    /// on an engine that keeps no such number. Compare it only with earlier values from this connection.
    virtual std::optional<int64_t> dataVersion() = 0;
    /// How many rows statements on this connection have inserted, changed or deleted since it opened, the rows
    /// their triggers changed included; nothing on an engine that does not count them.
    virtual std::optional<int64_t> ownChangeCount() = 0;

    /// Asks the server to notify this connection of `channel`; false on an engine without notifications.
    virtual bool listen(const std::string& channel) = 0;
    /// The descriptor that turns readable when a notification may have arrived; -1 on an engine without them.
    /// A caller watches it and then calls takeNotifications(), which reads the socket.
    virtual int notificationSocket() const = 0;
    /// The notifications received since the last call, in the order they came; empty without notifications.
    virtual std::vector<Notification> takeNotifications() = 0;

    /// How often this connection has connected again after losing its server; 0 on an engine without a server.
    /// A caller that sees it move reads again what it shows, as the server may have changed meanwhile, and
    /// watches notificationSocket() anew.
    virtual int64_t reconnections() const { return 0; }
};

} // namespace docreg
