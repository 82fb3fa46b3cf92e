// Who hears a call that waits on something outside the program (a server's answer, another seat's lock), and may
// end the wait: the windows show a cancellable progress dialog through it, the core knows no window.
#pragma once

#include <chrono>

namespace docreg {

/// What a waiting call waits for.
enum class WaitCause {
    ServerAnswer, ///< the server's answer to a statement: a row another seat holds locked, or a busy or stopped server
    Connect,      ///< a connection to the server being made
    FileLock,     ///< the database file's lock, which another seat holds while it saves
};

/// Hears waits on the thread that waits, never from another.
class WaitObserver {
public:
    virtual ~WaitObserver() = default;
    /// Called about every kWaitTick while a call waits, with how long it has waited so far; false asks to stop
    /// waiting: the call then fails with an error of kind Cancelled.
    virtual bool keepWaiting(WaitCause cause, std::chrono::milliseconds waited) = 0;
    /// After the last keepWaiting of a wait, however it ended.
    virtual void waitEnded() = 0;
};

/// How often a waiting call asks its observer.
inline constexpr std::chrono::milliseconds kWaitTick{50};

/// One wait told to an observer, when there is one, from the first tick to the scope's end.
class WaitWatch {
public:
    WaitWatch(WaitObserver* observer, WaitCause cause)
        : observer_(observer), cause_(cause), start_(std::chrono::steady_clock::now()) {}
    ~WaitWatch() { end(); }
    WaitWatch(const WaitWatch&) = delete;
    WaitWatch& operator=(const WaitWatch&) = delete;

    /// One tick of the wait: false when the observer asks to stop waiting.
    bool keepWaiting() {
        if (!observer_)
            return true;
        heard_ = true;
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
        return observer_->keepWaiting(cause_, waited);
    }
    /// Tells the observer the wait ended, if it heard of it; once.
    void end() {
        if (heard_)
            observer_->waitEnded();
        heard_ = false;
    }

private:
    WaitObserver* observer_;
    WaitCause cause_;
    std::chrono::steady_clock::time_point start_;
    bool heard_ = false;
};

} // namespace docreg
