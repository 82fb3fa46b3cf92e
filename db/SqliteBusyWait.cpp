// Sleeping while another connection holds a SQLite file's lock, with an observer that may end the wait.
#include "db/SqliteBusyWait.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace docreg {
namespace {

/// The wait under way on this thread: the busy handler runs inside the step that waits, on the stepping thread.
thread_local SqliteBusyWait* activeWait = nullptr;

/// Short at first, as most locks are let go within milliseconds; never longer than a tick of the observer.
std::chrono::milliseconds sleepBefore(int attempt) {
    constexpr int kFirstSleepsMs[] = {1, 2, 5};
    return std::chrono::milliseconds(attempt < 3 ? kFirstSleepsMs[attempt] : 10);
}

} // namespace

SqliteBusyWait::SqliteBusyWait(sqlite3* db, int timeoutMs, WaitObserver* observer)
    : db_(db), timeoutMs_(timeoutMs), observer_(observer) {
    sqlite3_busy_handler(db_, &SqliteBusyWait::handle, this);
}

SqliteBusyWait::~SqliteBusyWait() {
    sqlite3_busy_handler(db_, nullptr, nullptr);
    if (activeWait == this)
        activeWait = nullptr;
}

int SqliteBusyWait::handle(void* self, int attempt) {
    auto* wait = static_cast<SqliteBusyWait*>(self);
    if (attempt == 0 || activeWait != wait) {
        wait->watch_.emplace(wait->observer_, WaitCause::FileLock);
        wait->cancelled_ = false;
        activeWait = wait;
        wait->started_ = std::chrono::steady_clock::now();
    }
    auto left = std::chrono::milliseconds(wait->timeoutMs_) - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                  std::chrono::steady_clock::now() - wait->started_);
    if (left <= std::chrono::milliseconds::zero())
        return 0;
    if (!wait->watch_->keepWaiting()) {
        wait->cancelled_ = true;
        return 0;
    }
    std::this_thread::sleep_for(std::min(sleepBefore(attempt), left));
    return 1;
}

bool SqliteBusyWait::endAfterStep(sqlite3* db) {
    SqliteBusyWait* wait = activeWait;
    if (!wait || wait->db_ != db)
        return false;
    activeWait = nullptr;
    wait->watch_.reset();
    return std::exchange(wait->cancelled_, false);
}

} // namespace docreg
