// Where the program reads the date and time: the computer's clock, or a fixed one in tests.
#pragma once

#include "db/DateTime.h"

namespace docreg {

class Clock {
public:
    virtual ~Clock() = default;
    /// The local date and time of day.
    virtual DateTime now() const = 0;
    DateTime today() const { return now().date(); }
};

/// The computer's local clock.
const Clock& systemClock();

} // namespace docreg
