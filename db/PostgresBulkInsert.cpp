// COPY FROM STDIN: rows written into chunks on the caller's thread, sent on the load's own.
#include "db/PostgresBulkInsert.h"

#include "db/DatabaseError.h"
#include "db/PostgresResults.h"
#include "db/Text.h"

#include <charconv>

namespace docreg {
namespace {

// Streams rows to the server through COPY, with one thread formatting and another sending. Text
// passes through three buffers by swapping: rows are written into the first, a full chunk waits in
// the second, and the sending thread empties the third without holding the lock. The mutex guards
// the waiting chunk, the ending flag and the send error, and one condition variable signals
// changes both ways. The sending thread must be joined before the caller's thread uses the
// connection to end the COPY.
constexpr size_t kChunk = 256 * 1024;

std::string libpqMessage(PGconn* connection) {
    return std::string(trim(PQerrorMessage(connection)));
}

/// The server's message with the row it stopped at ("... (COPY vhod, line 12, column tema: ...)").
std::string copyError(PGconn* connection, const PGresult* result) {
    std::string message = serverMessage(connection, result);
    if (const char* context = result ? PQresultErrorField(result, PG_DIAG_CONTEXT) : nullptr)
        message += " (" + std::string(trim(context)) + ")";
    return message;
}

/// Reads the results that end a COPY; the error of the first that failed, or "" when it succeeded.
std::string copyOutcome(PGconn* connection) {
    std::string message;
    bool first = true;
    // Read until libpq returns null, even after an error, or the connection would not be free for
    // the next statement.
    while (PGresult* result = PQgetResult(connection)) {
        if (first && PQresultStatus(result) != PGRES_COMMAND_OK)
            message = copyError(connection, result);
        first = false;
        PQclear(result);
    }
    if (first)
        message = libpqMessage(connection);
    return message;
}

} // namespace

PostgresBulkInsert::PostgresBulkInsert(PGconn* connection, std::string_view table,
                                       const std::vector<std::string>& columns, PostgresBulkInsert** registration)
    : connection_(connection), table_(table), registration_(registration), columns_(columns.size()) {
    std::string names;
    for (const std::string& column : columns)
        names += (names.empty() ? "" : ", ") + column;
    std::string sql = "COPY " + std::string(table) + " (" + names + ") FROM STDIN";
    PostgresResult result = ownResult(PQexec(connection, sql.c_str()));
    if (!result || PQresultStatus(result.get()) != PGRES_COPY_IN)
        throw DatabaseError(copyError(connection, result.get()));
    // A quarter more than a chunk, as the row that passes the mark is still written whole.
    writing_.reserve(kChunk + kChunk / 4);
    // Started only once the server is in COPY; a refusal above throws with no thread to join.
    sender_ = std::thread(&PostgresBulkInsert::sendLoop, this);
    *registration_ = this;
}

PostgresBulkInsert::~PostgresBulkInsert() {
    abandon();
}

void PostgresBulkInsert::abandon() {
    if (sender_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
            // Drops the waiting chunk so the thread does not send it; the join still waits for a
            // chunk already being sent.
            handed_.clear();
        }
        changed_.notify_all();
        sender_.join();
    }
    if (copying_) {
        endCopy();
        // A message in place of null makes the server fail the COPY and discard its rows.
        PQputCopyEnd(connection_, "the load was abandoned");
        copyOutcome(connection_);
    }
}

void PostgresBulkInsert::endCopy() {
    copying_ = false;
    // Cleared only while it still points here, so another load's registration is left alone.
    if (*registration_ == this)
        *registration_ = nullptr;
}

void PostgresBulkInsert::addRow(const std::vector<Value>& values) {
    // Checked before anything is written, so a refused row leaves no partial line in the chunk.
    if (values.size() != columns_)
        throw DatabaseError("A row of " + std::to_string(values.size()) + " values was given for " +
                            std::to_string(columns_) + " columns");
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            writing_ += '\t';
        const Value& value = values[i];
        // Cannot be confused with the text \N, whose backslash is doubled on escaping.
        if (value.isNull())
            writing_ += "\\N";
        else if (value.isInteger())
            appendInteger(value.asInteger());
        else
            appendEscaped(value.asText());
    }
    writing_ += '\n';
    if (writing_.size() >= kChunk)
        handOver();
}

void PostgresBulkInsert::finish() {
    if (!writing_.empty())
        handOver();
    // If this throws, the COPY still counts as open, and abandon() ends it later.
    stopSending();
    // Marked as ended before the results are read, so an error below does not make the destructor
    // end the COPY a second time.
    endCopy();
    if (PQputCopyEnd(connection_, nullptr) != 1) {
        std::string message = libpqMessage(connection_);
        copyOutcome(connection_);
        throw DatabaseError(message);
    }
    std::string message = copyOutcome(connection_);
    if (!message.empty())
        throw DatabaseError(message);
}

void PostgresBulkInsert::appendInteger(int64_t value) {
    // The longest 64-bit value takes 20 characters, sign included.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    writing_.append(digits, end);
}

// Copies the stretches between special characters whole: for a, tab, b it appends "a", then \t as
// two characters, then "b" after the loop.
void PostgresBulkInsert::appendEscaped(std::string_view text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        const char* escape = c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
        if (!escape)
            continue;
        writing_.append(text.data() + start, i - start);
        writing_ += escape;
        start = i + 1;
    }
    writing_.append(text.data() + start, text.size() - start);
}

void PostgresBulkInsert::handOver() {
    std::unique_lock lock(mutex_);
    // The error must also end the wait: a failed sending thread has returned and will not empty
    // the chunk again.
    changed_.wait(lock, [&] { return handed_.empty() || !sendError_.empty(); });
    if (!sendError_.empty())
        throw DatabaseError(sendError_);
    handed_.swap(writing_);
    writing_.clear();
    lock.unlock();
    changed_.notify_all();
}

void PostgresBulkInsert::stopSending() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    sender_.join();
    // Read without the lock, as the thread that writes it has been joined.
    if (!sendError_.empty())
        throw DatabaseError(sendError_);
}

void PostgresBulkInsert::sendLoop() {
    std::string sending;
    sending.reserve(kChunk + kChunk / 4);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !handed_.empty() || ending_; });
            // Ending alone does not stop the loop: a chunk still waiting is sent first, and the
            // next turn returns.
            if (handed_.empty())
                return;
            // Taking the chunk by swap keeps the lock short, so a new one can be handed over
            // during the send.
            sending.swap(handed_);
            handed_.clear();
        }
        changed_.notify_all();
        if (PQputCopyData(connection_, sending.data(), static_cast<int>(sending.size())) != 1) {
            std::lock_guard lock(mutex_);
            // Kept for the caller's thread, which throws it at its next handover or in
            // stopSending().
            sendError_ = libpqMessage(connection_);
            changed_.notify_all();
            return;
        }
    }
}

} // namespace docreg
