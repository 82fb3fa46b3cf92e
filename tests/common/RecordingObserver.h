// A wait observer for the tests: notes what it hears, and asks to stop waiting once a wait has gone on long enough.
#pragma once

#include "db/WaitObserver.h"

#include <chrono>
#include <set>

namespace docreg::test {

/// Asks to stop waiting once a wait has gone on for `cancelAfter` (never while it is zero); notes what it heard.
class RecordingObserver : public WaitObserver {
public:
    bool keepWaiting(WaitCause cause, std::chrono::milliseconds waited) override {
        causes.insert(cause);
        ++ticks;
        return cancelAfter == std::chrono::milliseconds::zero() || waited < cancelAfter;
    }
    void waitEnded() override { ++ended; }

    std::chrono::milliseconds cancelAfter{0};
    std::set<WaitCause> causes;
    int ticks = 0;
    int ended = 0;
};

} // namespace docreg::test
