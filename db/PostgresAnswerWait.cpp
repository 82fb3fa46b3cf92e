// Waiting on a server's socket for an answer, in ticks that ask the wait observer whether to go on.
#include "db/PostgresAnswerWait.h"

#include "db/DatabaseError.h"

#include <libpq-fe.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace docreg {

// Waits for a server's answer by polling the socket in short ticks, and passes on a cancel when
// the observer asks for one. Each turn of the loop checks the deadlines, sleeps until the nearest
// of them or the next tick, then lets libpq take in what arrived. A cancel does not end the wait:
// the loop goes on under a second, shorter deadline until the statement's own result comes. Giving
// up on the server sets the stopped flag, which the connection reads to know it must reconnect.
bool requestCancel(PGconn* connection, int boundMs) {
    PGcancel* cancel = PQgetCancel(connection);
    if (!cancel)
        return false;
    // The thread owns the request and its promise: it may outlive the wait for it.
    auto taken = std::make_shared<std::promise<void>>();
    std::future<void> done = taken->get_future();
    std::thread([cancel, taken] {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
        taken->set_value();
    }).detach();
    return done.wait_for(std::chrono::milliseconds(boundMs)) == std::future_status::ready;
}

void PostgresAnswerWait::await(PGconn* connection) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const auto forever = Clock::time_point::max();
    const auto deadline = limitMs_ ? Clock::now() + milliseconds(*limitMs_) : forever;
    // Stays out of reach until the server has taken a cancel request.
    auto cancelDeadline = forever;
    WaitWatch watch(observer_, WaitCause::ServerAnswer);
    while (PQisBusy(connection)) {
        const auto now = Clock::now();
        if (now >= deadline) {
            stopped_ = true;
            throw DatabaseError::ofKind(DatabaseErrorKind::ConnectionLost, "The server gave no answer within " +
                                                                               std::to_string(*limitMs_ / 1000) +
                                                                               " seconds");
        }
        if (now >= cancelDeadline) {
            stopped_ = true;
            throw DatabaseError::waitCancelled(false, "The wait for the server was cancelled; the server did not "
                                                      "answer the cancel");
        }
        auto until = std::min({deadline, cancelDeadline, now + kWaitTick});
        // Rounded up, since 0.4 ms cut down to 0 would make poll return at once and the loop spin
        // until the deadline.
        int waitMs = static_cast<int>(std::chrono::ceil<milliseconds>(until - now).count());
        pollfd socket{PQsocket(connection), POLLIN, 0};
        int ready = ::poll(&socket, 1, waitMs);
        // A signal cut the sleep short; the next turn works out the remaining time afresh.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            // The observer is asked only on a tick without data, and no more once a cancel was
            // requested.
            if (!cancelRequested_ && !watch.keepWaiting()) {
                watch.end();
                // Set before the request goes out, so that a cancelled statement's error is told
                // apart from a timeout.
                cancelRequested_ = true;
                if (!requestCancel(connection, kCancelAnswerMs)) {
                    stopped_ = true;
                    throw DatabaseError::waitCancelled(false, "The wait for the server was cancelled; the server did "
                                                              "not take the cancel");
                }
                // Counted from when the request was taken, so the two waits of 300 ms follow one
                // another.
                cancelDeadline = Clock::now() + milliseconds(kCancelAnswerMs);
            }
            continue;
        }
        // A broken connection shows in the result PQgetResult gives next.
        if (ready < 0 || !PQconsumeInput(connection))
            return;
    }
}

} // namespace docreg
