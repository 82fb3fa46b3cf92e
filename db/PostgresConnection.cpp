// PostgreSQL engine behind the connection interface, on libpq.
#include "db/PostgresConnection.h"

#include "db/DatabaseError.h"
#include "db/PostgresBulkInsert.h"
#include "db/PostgresConnect.h"
#include "db/PostgresParameters.h"
#include "db/PostgresResults.h"
#include "db/PostgresRowStream.h"
#include "db/PostgresStatement.h"
#include "db/Text.h"

#include <cstdlib>

namespace docreg {
namespace {

std::string trimmed(const char* message) {
    return std::string(trim(message ? message : ""));
}

/// A whole result, in text form.
class PostgresResultSet final : public ResultSet {
public:
    explicit PostgresResultSet(PostgresResult result) : result_(std::move(result)), rows_(PQntuples(result_.get())) {
        row_.set(result_.get(), 0, false);
    }

    int columnCount() const override { return row_.columnCount(); }
    std::string columnName(int column) const override { return row_.columnName(column); }
    bool next() override {
        if (++current_ >= rows_)
            return false;
        row_.set(result_.get(), current_, false);
        return true;
    }
    bool isNull(int column) const override { return row_.isNull(column); }
    int64_t integerAt(int column) const override { return row_.integerAt(column); }
    std::string_view textAt(int column) const override { return row_.textAt(column); }

private:
    PostgresResult result_;
    int rows_;
    int current_ = -1;
    PostgresResultRow row_;
};

ColumnInfo columnFromType(std::string name, std::string_view type, int typeModifier, bool counter) {
    ColumnInfo info{std::move(name), FieldKind::Memo, 0};
    if (type == "int2" || type == "int4" || type == "int8")
        info.kind = counter ? FieldKind::Counter : FieldKind::Integer;
    else if (type == "bool")
        info.kind = FieldKind::Boolean;
    else if (type == "timestamp" || type == "timestamptz" || type == "date")
        info.kind = FieldKind::DateTime;
    else if ((type == "varchar" || type == "bpchar") && typeModifier > 4) {
        // The modifier of a character type is its length plus the 4 bytes of a varlena header.
        info.kind = FieldKind::Text;
        info.size = typeModifier - 4;
    }
    return info;
}

/// The sequence behind a counter column. The server takes the column's name as written, so it goes in lower case.
std::string counterSequence(PostgresConnection& connection, std::string_view table, std::string_view column) {
    auto rows = connection.query("SELECT pg_get_serial_sequence(?, ?)",
                                 {Value::text(std::string(table)), Value::text(foldCase(column))});
    if (!rows->next() || rows->isNull(0))
        throw DatabaseError("The column " + std::string(table) + "." + std::string(column) + " is no counter");
    return std::string(rows->textAt(0));
}

void ignoreNotice(void*, const char*) {
    // Notices ("... does not exist, skipping") are not errors, and the program keeps no log to put them in.
}

} // namespace

/// The server's code for a statement refused for want of a right.
constexpr std::string_view kInsufficientPrivilege = "42501";

DatabaseError statementError(PGconn* connection, const PGresult* result) {
    std::string message = serverMessage(connection, result);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (state && std::string_view(state) == kInsufficientPrivilege) {
        // "permission denied for table vhod"
        std::string_view prefix = "permission denied for table ";
        std::string table = message.starts_with(prefix) ? message.substr(prefix.size()) : std::string();
        return DatabaseError::permissionDenied(std::move(table), message);
    }
    return DatabaseError(message);
}

std::string serverMessage(PGconn* connection, const PGresult* result) {
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!primary)
        return trimmed(PQerrorMessage(connection));
    std::string message = primary;
    if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL))
        message += ". " + trimmed(detail);
    return message;
}

namespace {

/// The answer bound of a session whose statements are bounded: their bound and the grace after it.
std::optional<int> answerLimitMs(const SessionLimits& limits) {
    if (limits.statementSeconds <= 0)
        return std::nullopt;
    return (limits.statementSeconds + kAnswerGraceSeconds) * 1000;
}

} // namespace

PostgresConnection::PostgresConnection(const ConnectionString& settings, const SessionLimits& limits,
                                       WaitObserver* observer)
    : answers_(answerLimitMs(sessionLimits(settings, limits))) {
    answers_.setObserver(observer);
    auto parameters = libpqParameters(settings, limits);
    std::vector<const char*> keywords, values;
    for (const auto& [keyword, value] : parameters) {
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
        if (keyword == "connect_timeout")
            connectBoundMs_ = std::atoi(value.c_str()) * 1000;
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: a database name is only ever a name, never a further connection string.
    connection_ = PQconnectStartParams(keywords.data(), values.data(), 0);
    std::optional<std::string> refused;
    try {
        refused = awaitConnection(connection_, PQconnectPoll, connectBoundMs_, observer);
    } catch (...) {
        PQfinish(connection_);
        throw;
    }
    if (refused) {
        PQfinish(connection_);
        connection_ = nullptr;
        throw DatabaseError(*refused);
    }
    PQsetNoticeProcessor(connection_, ignoreNotice, nullptr);
}

DatabaseError PostgresConnection::failure(const PGresult* result) const {
    std::string message = serverMessage(connection_, result);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string_view code = state ? state : "";
    // Class 08 is a connection exception; 57P01 to 57P03 a server shutting down, crashed or still starting.
    if (PQstatus(connection_) != CONNECTION_OK || code.starts_with("08") || code.starts_with("57P"))
        return DatabaseError::ofKind(DatabaseErrorKind::ConnectionLost, message);
    if (code == "55P03")
        return DatabaseError::ofKind(DatabaseErrorKind::LockWait, message);
    // The server's words for a statement cancelled are the same for its bound and for a cancel asked for.
    if (code == "57014")
        return answers_.cancelRequested() ? DatabaseError::waitCancelled(true, message)
                                          : DatabaseError::ofKind(DatabaseErrorKind::StatementTimeout, message);
    return statementError(connection_, result);
}

PostgresConnection::~PostgresConnection() {
    if (loading_)
        loading_->abandon();
    if (receivingStream_)
        receivingStream_->stopReceiving();
    PQfinish(connection_);
}

void PostgresConnection::refuseWhileLoading() const {
    if (loading_)
        throw DatabaseError("The connection is busy with a bulk load (COPY into " + loading_->table() +
                            ") until it is finished or abandoned");
}

void PostgresConnection::freeConnection() {
    refuseWhileLoading();
    if (receivingStream_)
        receivingStream_->bufferRest();
    reconnectIfLost();
}

bool PostgresConnection::lost() const {
    // A connect cut short by its bound or a cancel leaves the connection halfway, neither bad nor made.
    return answers_.stoppedAnswering() || PQstatus(connection_) != CONNECTION_OK;
}

void PostgresConnection::reconnectIfLost() {
    if (!lost())
        return;
    if (transactionOpen_)
        throw DatabaseError::ofKind(DatabaseErrorKind::ConnectionLost,
                                    "The connection to the server was lost during a transaction; it must be rolled "
                                    "back before the connection is made again");
    std::optional<std::string> refused;
    if (!PQresetStart(connection_))
        refused = trimmed(PQerrorMessage(connection_));
    else
        refused = awaitConnection(connection_, PQresetPoll, connectBoundMs_, answers_.observer());
    if (refused)
        throw DatabaseError::ofKind(DatabaseErrorKind::ConnectionLost, *refused);
    answers_.reconnected();
    ++reconnections_;
    for (const std::string& channel : channels_)
        run("LISTEN " + channel, {});
}

std::unique_ptr<pg_result, void (*)(pg_result*)> PostgresConnection::run(std::string_view sql,
                                                                         const std::vector<Value>& parameters) {
    PostgresStatement statement(sql, parameters);
    if (!PQsendQueryParams(connection_, statement.text(), statement.parameterCount(), nullptr, statement.values(),
                           statement.lengths(), statement.formats(), 0))
        throw failure(nullptr);
    answers_.statementSent();
    // As PQexecParams: the last result, unless one before it failed.
    PostgresResult answer = ownResult(nullptr);
    for (;;) {
        answers_.await(connection_);
        PostgresResult result = ownResult(PQgetResult(connection_));
        if (!result)
            break;
        if (!answer || PQresultStatus(answer.get()) != PGRES_FATAL_ERROR)
            answer = std::move(result);
    }
    ExecStatusType status = answer ? PQresultStatus(answer.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw failure(answer.get());
    return answer;
}

int64_t PostgresConnection::execute(std::string_view sql, const std::vector<Value>& parameters) {
    freeConnection();
    PostgresResult result = run(sql, parameters);
    return std::atoll(PQcmdTuples(result.get()));
}

std::unique_ptr<ResultSet> PostgresConnection::query(std::string_view sql, const std::vector<Value>& parameters) {
    freeConnection();
    return std::make_unique<PostgresResultSet>(run(sql, parameters));
}

std::unique_ptr<ResultSet> PostgresConnection::stream(std::string_view sql, const std::vector<Value>& parameters) {
    freeConnection();
    return std::make_unique<PostgresRowStream>(connection_, std::string(sql), parameters, &receivingStream_, answers_);
}

int64_t PostgresConnection::lastInsertId(std::string_view table) {
    // lastval() would give the number a trigger took last (the change log's, say), so the counter is read from
    // the inserted table's own sequence. currval is this session's, whatever other seats insert meanwhile.
    Value name = Value::text(std::string(table));
    auto rows = query("SELECT currval(pg_get_serial_sequence(?, a.attname)) FROM pg_attribute a"
                      " WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped"
                      " AND pg_get_serial_sequence(?, a.attname) IS NOT NULL ORDER BY a.attnum LIMIT 1",
                      {name, name, name});
    if (!rows->next())
        throw DatabaseError("The table " + std::string(table) + " has no counter column");
    return rows->integerAt(0);
}

std::vector<ColumnInfo> PostgresConnection::tableColumns(std::string_view table) {
    // to_regclass resolves the name as a statement would: folded to lower case, along the search path.
    auto rows = query("SELECT a.attname, t.typname, a.atttypmod,"
                      " a.attidentity <> '' OR coalesce(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false)"
                      " FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid"
                      " LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
                      " WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped"
                      " ORDER BY a.attnum",
                      {Value::text(std::string(table))});
    std::vector<ColumnInfo> columns;
    while (rows->next())
        columns.push_back(columnFromType(std::string(rows->textAt(0)), rows->textAt(1),
                                         static_cast<int>(rows->integerAt(2)), rows->integerAt(3) != 0));
    if (columns.empty())
        throw DatabaseError("The database has no table \"" + std::string(table) + "\"");
    return columns;
}

bool PostgresConnection::lockRow(std::string_view table, std::string_view keyColumn, const Value& key) {
    freeConnection();
    if (PQtransactionStatus(connection_) == PQTRANS_IDLE)
        throw DatabaseError("A row can be locked only inside a transaction");
    return query("SELECT 1 FROM " + std::string(table) + " WHERE " + std::string(keyColumn) + " = ? FOR UPDATE", {key})
        ->next();
}

std::vector<std::string> PostgresConnection::tableNames() {
    auto rows = query("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()"
                      " AND table_type = 'BASE TABLE' ORDER BY table_name");
    std::vector<std::string> names;
    while (rows->next())
        names.emplace_back(rows->textAt(0));
    return names;
}

int64_t PostgresConnection::counterValue(std::string_view table, std::string_view column) {
    // NULL until the sequence has given a value.
    auto rows = query("SELECT coalesce(pg_sequence_last_value(?::regclass), 0)",
                      {Value::text(counterSequence(*this, table, column))});
    rows->next();
    return rows->integerAt(0);
}

void PostgresConnection::setCounterValue(std::string_view table, std::string_view column, int64_t lastValue) {
    Value sequence = Value::text(counterSequence(*this, table, column));
    // A sequence never goes below 1: "none given yet" is 1 with is_called false.
    if (lastValue >= 1)
        query("SELECT setval(?::regclass, ?, true)", {sequence, Value::integer(lastValue)});
    else
        query("SELECT setval(?::regclass, 1, false)", {sequence});
}

std::unique_ptr<BulkInsert> PostgresConnection::bulkInsert(std::string_view table,
                                                           const std::vector<std::string>& columns) {
    freeConnection();
    return std::make_unique<PostgresBulkInsert>(connection_, table, columns, &loading_);
}

void PostgresConnection::beginTransaction() {
    freeConnection();
    // The same words as SQLite's: a transaction never nests, on any engine.
    if (PQtransactionStatus(connection_) != PQTRANS_IDLE)
        throw DatabaseError("cannot start a transaction within a transaction");
    execute("BEGIN");
    transactionOpen_ = true;
}

void PostgresConnection::commit() {
    freeConnection();
    if (PQtransactionStatus(connection_) == PQTRANS_IDLE)
        throw DatabaseError("cannot commit - no transaction is active");
    // A failed COMMIT ends the transaction as well; one whose statement failed is rolled back by it, and the
    // server reports that only in the command tag. One whose answer never came may or may not have committed.
    transactionOpen_ = false;
    PostgresResult result = run("COMMIT", {});
    if (std::string_view(PQcmdStatus(result.get())) == "ROLLBACK")
        throw DatabaseError("The transaction was rolled back, as a statement in it had failed");
}

void PostgresConnection::rollback() {
    // A lost connection took its transaction with it: the server rolled it back.
    bool open = transactionOpen_;
    transactionOpen_ = false;
    if (open && lost())
        return;
    if (inTransaction())
        execute("ROLLBACK");
}

bool PostgresConnection::inTransaction() const {
    refuseWhileLoading();
    // While a stream receives, the server is busy with its statement, and the stream knows where it began.
    if (receivingStream_)
        return receivingStream_->insideTransaction();
    if (lost())
        return transactionOpen_;
    return PQtransactionStatus(connection_) != PQTRANS_IDLE;
}

bool PostgresConnection::listen(const std::string& channel) {
    refuseWhileLoading();
    std::unique_ptr<char, decltype(&PQfreemem)> quoted(PQescapeIdentifier(connection_, channel.c_str(), channel.size()),
                                                       &PQfreemem);
    if (!quoted)
        throw DatabaseError(trimmed(PQerrorMessage(connection_)));
    execute("LISTEN " + std::string(quoted.get()));
    channels_.emplace_back(quoted.get());
    return true;
}

int PostgresConnection::notificationSocket() const {
    refuseWhileLoading();
    return PQsocket(connection_);
}

std::vector<Notification> PostgresConnection::takeNotifications() {
    refuseWhileLoading();
    // A stream still receiving keeps its rows where they are: reading the socket takes notifications in between.
    if (!receivingStream_)
        reconnectIfLost();
    if (!PQconsumeInput(connection_))
        throw failure(nullptr);
    std::vector<Notification> notifications;
    while (PGnotify* notify = PQnotifies(connection_)) {
        notifications.push_back({notify->relname, notify->extra ? notify->extra : ""});
        PQfreemem(notify);
    }
    return notifications;
}

} // namespace docreg
