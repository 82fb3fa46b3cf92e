// How long a test's action took, for the tests that bound a wait.
#pragma once

#include <chrono>

namespace docreg::test {

using Clock = std::chrono::steady_clock;

/// The seconds since `start`, on the steady clock.
inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace docreg::test
