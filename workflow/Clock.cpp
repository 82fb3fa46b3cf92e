// The computer's clock.
#include "workflow/Clock.h"

namespace docreg {
namespace {

class SystemClock final : public Clock {
public:
    DateTime now() const override { return DateTime::now(); }
};

} // namespace

const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

} // namespace docreg
