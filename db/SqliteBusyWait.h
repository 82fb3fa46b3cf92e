// The wait for another connection's lock on a SQLite file, in short sleeps, told to a wait observer.
#pragma once

#include "db/WaitObserver.h"

#include <chrono>
#include <optional>

struct sqlite3;

namespace docreg {

/// Installed as the connection's busy handler: a statement that meets another seat's lock sleeps a few
/// milliseconds at a time (so that it takes the lock soon after the other seat lets it go) for at most `timeoutMs`,
/// asking `observer` (none: nobody) at each sleep whether to go on. The connection must outlive it.
class SqliteBusyWait {
public:
    SqliteBusyWait(sqlite3* db, int timeoutMs, WaitObserver* observer);
    ~SqliteBusyWait();
    SqliteBusyWait(const SqliteBusyWait&) = delete;
    SqliteBusyWait& operator=(const SqliteBusyWait&) = delete;

    /// How long the waits that begin from now on last at most.
    void setTimeout(std::chrono::milliseconds timeout) { timeoutMs_ = static_cast<int>(timeout.count()); }
    WaitObserver* observer() const { return observer_; }

    /// Called after every step or preparation of a statement on `db`: ends the wait its observer heard of, if any,
    /// and tells whether the observer cancelled it (the step or preparation then failed as busy).
    static bool endAfterStep(sqlite3* db);

private:
    static int handle(void* self, int attempt);

    sqlite3* db_;
    int timeoutMs_;
    WaitObserver* observer_;
    std::optional<WaitWatch> watch_; ///< the wait under way
    std::chrono::steady_clock::time_point started_;
    bool cancelled_ = false;
};

} // namespace docreg
