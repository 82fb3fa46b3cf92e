// A statement's rows read one at a time as the server sends them, so that a read of a million rows holds a few.
#pragma once

#include "db/Connection.h"
#include "db/PostgresAnswerWait.h"
#include "db/PostgresResults.h"

#include <deque>
#include <string>
#include <vector>

namespace docreg {

/// libpq's single-row mode, with values in binary form when every column's type has one (integers are then
/// never parsed from text); otherwise the statement is sent again for text, so it must have no side effects.
/// While the stream receives, the connection can run nothing else: before any other statement the connection
/// calls bufferRest(), which takes the remaining rows into memory. A stream left before its end stops the
/// server (outside a transaction, which a cancel would abort) or reads the rest and drops it. Each result is awaited
/// as the connection awaits its answers (`answers`): a server that stops answering mid-stream fails the read as
/// ConnectionLost within the same bound, and the stream then receives nothing more.
class PostgresRowStream final : public ResultSet {
public:
    /// Sends the statement; an error the server reports at once is thrown here. `registration` is where the
    /// connection keeps its receiving stream: it points to this stream until the last row has been received.
    /// `answers` is the connection's and outlives the stream.
    PostgresRowStream(PGconn* connection, std::string sql, std::vector<Value> parameters,
                      PostgresRowStream** registration, PostgresAnswerWait& answers);
    ~PostgresRowStream() override;
    PostgresRowStream(const PostgresRowStream&) = delete;
    PostgresRowStream& operator=(const PostgresRowStream&) = delete;

    int columnCount() const override { return row_.columnCount(); }
    std::string columnName(int column) const override { return row_.columnName(column); }
    bool next() override;
    bool isNull(int column) const override { return row_.isNull(column); }
    int64_t integerAt(int column) const override { return row_.integerAt(column); }
    std::string_view textAt(int column) const override { return row_.textAt(column); }

    /// Takes every row not yet received into memory, so that the connection is free again. A failure of the
    /// statement is kept for next() to report.
    void bufferRest();
    /// Stops receiving: the server is asked to stop where that is safe, and what still comes is dropped.
    void stopReceiving();
    /// Whether the statement ran inside a transaction (the connection reports that while the stream receives).
    bool insideTransaction() const { return insideTransaction_; }

private:
    void send(bool binary);
    /// The next result from the server; null once the last has come.
    PostgresResult receive();
    void endReceiving();
    /// The next result, from those buffered first.
    PostgresResult take();

    PGconn* connection_;
    std::string sql_;
    std::vector<Value> parameters_;
    PostgresRowStream** registration_;
    PostgresAnswerWait& answers_;
    bool insideTransaction_ = false;
    bool receiving_ = false;
    bool binary_ = true;
    PostgresResult shape_{nullptr, &PQclear};   ///< the first result, which names the columns
    PostgresResult current_{nullptr, &PQclear}; ///< the result holding the current row, unless it is shape_
    const PGresult* currentResult_ = nullptr;
    int currentRow_ = 0;
    bool shapeUnread_ = false; ///< the first result holds rows not yet shown
    std::deque<PostgresResult> buffered_;
    PostgresResultRow row_;
};

} // namespace docreg
