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
/// however many rows there are. The connection belongs to that thread until the load is finished or abandoned, and
/// its owner refuses every other call meanwhile.
class PostgresBulkInsert final : public BulkInsert {
public:
    /// Starts `COPY table (columns) FROM STDIN`; an error when the server refuses it. `registration` is where the
    /// connection keeps its load in progress: it points to this load from the start of the COPY to its end.
    PostgresBulkInsert(pg_conn* connection, std::string_view table, const std::vector<std::string>& columns,
                       PostgresBulkInsert** registration);
    /// An unfinished load is abandoned.
    ~PostgresBulkInsert() override;
    PostgresBulkInsert(const PostgresBulkInsert&) = delete;
    PostgresBulkInsert& operator=(const PostgresBulkInsert&) = delete;

    void addRow(const std::vector<Value>& values) override;
    void finish() override;
    /// Ends an unfinished load: the server drops its rows and fails the transaction. Nothing once it has ended.
    void abandon();
    const std::string& table() const { return table_; }

private:
    void appendInteger(int64_t value);
    void appendEscaped(std::string_view text);
    /// Hands the chunk being written to the sending thread, waiting while it still has the one before.
    void handOver();
    /// Ends the sending thread once it has sent all it was handed; its error, if any, is thrown.
    void stopSending();
    void sendLoop();
    /// The server leaves COPY: the connection is free for its other calls again.
    void endCopy();

    pg_conn* connection_;
    std::string table_;
    PostgresBulkInsert** registration_;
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
