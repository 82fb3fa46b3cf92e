// Receiving a statement's rows one at a time, and freeing the connection when another statement must run.
#include "db/PostgresRowStream.h"

#include "db/DatabaseError.h"
#include "db/PostgresStatement.h"

namespace docreg {

PostgresRowStream::PostgresRowStream(PGconn* connection, std::string sql, std::vector<Value> parameters,
                                     PostgresRowStream** registration, PostgresAnswerWait& answers)
    : connection_(connection), sql_(std::move(sql)), parameters_(std::move(parameters)), registration_(registration),
      answers_(answers) {
    PGTransactionStatusType status = PQtransactionStatus(connection_);
    insideTransaction_ = status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    send(true);
    for (;;) {
        shape_ = receive();
        ExecStatusType status = shape_ ? PQresultStatus(shape_.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            std::string message = serverMessage(connection_, shape_.get());
            stopReceiving();
            throw DatabaseError(message);
        }
        bool allBinary = true;
        for (int column = 0; column < PQnfields(shape_.get()); ++column)
            allBinary = allBinary && postgres::hasBinaryForm(PQftype(shape_.get(), column));
        if (!binary_ || allBinary) {
            shapeUnread_ = PQntuples(shape_.get()) > 0;
            break;
        }
        // A column only the server can write as text: the statement is read again, as text.
        stopReceiving();
        send(false);
    }
    row_.set(shape_.get(), 0, binary_);
}

PostgresRowStream::~PostgresRowStream() {
    stopReceiving();
}

void PostgresRowStream::send(bool binary) {
    PostgresStatement statement(sql_, parameters_);
    if (!PQsendQueryParams(connection_, statement.text(), statement.parameterCount(), nullptr, statement.values(),
                           statement.lengths(), statement.formats(), binary ? 1 : 0))
        throw DatabaseError(serverMessage(connection_, nullptr));
    // Without single-row mode the rows would come as one result: still right, only not streamed.
    PQsetSingleRowMode(connection_);
    answers_.statementSent();
    binary_ = binary;
    receiving_ = true;
    *registration_ = this;
}

PostgresResult PostgresRowStream::receive() {
    if (!receiving_)
        return ownResult(nullptr);
    try {
        answers_.await(connection_);
    } catch (const DatabaseError&) {
        // The connection counts as lost now: what the server might still send is never read.
        endReceiving();
        throw;
    }
    PGresult* result = PQgetResult(connection_);
    if (!result)
        endReceiving();
    return ownResult(result);
}

void PostgresRowStream::endReceiving() {
    receiving_ = false;
    if (*registration_ == this)
        *registration_ = nullptr;
}

PostgresResult PostgresRowStream::take() {
    if (buffered_.empty())
        return receive();
    PostgresResult result = std::move(buffered_.front());
    buffered_.pop_front();
    return result;
}

bool PostgresRowStream::next() {
    if (shapeUnread_) {
        shapeUnread_ = false;
        row_.set(shape_.get(), currentRow_ = 0, binary_);
        currentResult_ = shape_.get();
        return true;
    }
    if (currentResult_ && ++currentRow_ < PQntuples(currentResult_)) {
        row_.set(currentResult_, currentRow_, binary_);
        return true;
    }
    for (;;) {
        PostgresResult result = take();
        if (!result)
            return false;
        ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            std::string message = serverMessage(connection_, result.get());
            stopReceiving();
            buffered_.clear();
            throw DatabaseError(message);
        }
        if (PQntuples(result.get()) == 0)
            continue;
        current_ = std::move(result);
        currentResult_ = current_.get();
        row_.set(currentResult_, currentRow_ = 0, binary_);
        return true;
    }
}

void PostgresRowStream::bufferRest() {
    while (PostgresResult result = receive())
        buffered_.push_back(std::move(result));
}

void PostgresRowStream::stopReceiving() {
    if (!receiving_)
        return;
    if (!insideTransaction_ && !requestCancel(connection_, PostgresAnswerWait::kCancelAnswerMs)) {
        answers_.giveUp();
        endReceiving();
        return;
    }
    try {
        while (receive()) {
        }
    } catch (const DatabaseError&) {
        // The server stopped answering (the stream has ended): the connection counts as lost, and its next call
        // connects again and says so; a stream being left has no caller to tell.
    }
}

} // namespace docreg
