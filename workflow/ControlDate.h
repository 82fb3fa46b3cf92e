// How a document stands against its control date today: overdue, due soon, or neither.
#pragma once

#include "db/DateTime.h"

#include <optional>

namespace docreg {

/// A document due within this many days from today (today included) is due soon.
inline constexpr int kDueSoonDays = 3;

enum class ControlDateState {
    Clear,   ///< done, without a control date, or due later
    Overdue, ///< not done and the control date has passed
    DueSoon, ///< not done and due today or within kDueSoonDays
};

struct ControlDateStatus {
    ControlDateState state = ControlDateState::Clear;
    /// Overdue: days since the control date (1 the day after it); due soon: days left (0 today).
    int days = 0;

    bool operator==(const ControlDateStatus&) const = default;
};

/// Only the days count: a control date with a time of day is due on its date.
ControlDateStatus controlDateStatus(bool done, const std::optional<DateTime>& controlDate, const DateTime& today);

} // namespace docreg
