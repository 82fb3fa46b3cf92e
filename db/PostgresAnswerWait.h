// How a server connection waits for its answers: within a bound, told to a wait observer that may cancel.
#pragma once

#include "db/WaitObserver.h"

#include <optional>

struct pg_conn;

namespace docreg {

/// Shared by a connection and the row stream receiving on it, so that a server that stops answering mid-stream is
/// noticed within the same bound as after any other statement, and the connection made again at the next call.
class PostgresAnswerWait {
public:
    /// `limitMs`: how long one answer may take; none: as long as the statement runs.
    explicit PostgresAnswerWait(std::optional<int> limitMs) : limitMs_(limitMs) {}

    void setObserver(WaitObserver* observer) { observer_ = observer; }
    WaitObserver* observer() const { return observer_; }
    std::optional<int> limitMs() const { return limitMs_; }

    /// After a statement was sent: its answer is not cancelled yet.
    void statementSent() { cancelRequested_ = false; }
    /// Before each PQgetResult: until libpq holds the next result whole, or the connection broke (which that result
    /// then shows). ConnectionLost once the bound has passed; when the observer cancels, the server is asked to
    /// cancel the statement and given kCancelAnswerMs to answer, else the call fails as Cancelled with the outcome
    /// unknown. After either failure the connection counts as lost (stoppedAnswering).
    void await(pg_conn* connection);
    /// Whether the statement's failure is the cancel the observer asked for.
    bool cancelRequested() const { return cancelRequested_; }
    /// The server left an answer unsent past the bound or a cancel unanswered.
    bool stoppedAnswering() const { return stopped_; }
    /// The server is taken for gone: the connection is made again at the next call.
    void giveUp() { stopped_ = true; }
    void reconnected() { stopped_ = false; }

    /// How long a server has to take a cancel request, and then to confirm that the statement ended.
    static constexpr int kCancelAnswerMs = 300;

private:
    std::optional<int> limitMs_;
    WaitObserver* observer_ = nullptr;
    bool cancelRequested_ = false;
    bool stopped_ = false;
};

/// Asks the server to cancel the connection's running statement, from a thread of its own: libpq's request waits
/// until the server closes its socket, which a stopped server never does. True when the server took the request
/// within `boundMs`; otherwise it may still reach a later statement, so the caller must give the connection up.
bool requestCancel(pg_conn* connection, int boundMs);

} // namespace docreg
