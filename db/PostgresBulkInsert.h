// Rows streamed into a PostgreSQL table with COPY FROM STDIN.
#pragma once

#include "db/Connection.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct pg_conn;

namespace docreg {

/// COPY's text format: a tab between values, \N for NULL, backslash escapes for the characters that would end a
/// value or a row. Rows are gathered into chunks, and a thread of the load's own sends each full chunk while the
/// next one is written, so that the server never waits for the rows that follow; memory stays at three chunks
/// however many rows there are. The connection belongs to that thread until the load is finished or abandoned.
class PostgresBulkInsert final : public BulkInsert {
public:
    /// Starts `COPY table (columns) FROM STDIN`; an error when the server refuses it.
    PostgresBulkInsert(pg_conn* connection, std::string_view table, const std::vector<std::string>& columns);
    /// An unfinished load is abandoned: the server drops its rows and fails the transaction.
    ~PostgresBulkInsert() override;

    void addRow(const std::vector<Value>& values) override;
    void finish() override;

private:
    void appendInteger(int64_t value);
    void appendEscaped(std::string_view text);
    /// Hands the chunk being written to the sending thread, waiting while it still has the one before.
    void handOver();
    /// Ends the sending thread once it has sent all it was handed; its error, if any, is thrown.
    void stopSending();
    void sendLoop();

    pg_conn* connection_;
    size_t columns_;
    std::string writing_; ///< the chunk rows are written into

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string handed_;    ///< the full chunk waiting for the sending thread
    bool ending_ = false;   ///< nothing more will be handed over
    std::string sendError_; ///< libpq's message when a chunk could not be sent
    std::thread sender_;
    bool copying_ = true; ///< the server is in COPY until finish() or the destructor ends it
};

} // namespace docreg
