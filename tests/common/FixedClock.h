// A clock that reads what the test sets, so that "today" is the same on every run.
#pragma once

#include "workflow/Clock.h"

namespace docreg::test {

class FixedClock : public Clock {
public:
    explicit FixedClock(DateTime now) : now_(now) {}
    DateTime now() const override { return now_; }
    void set(DateTime now) { now_ = now; }

private:
    DateTime now_;
};

} // namespace docreg::test
