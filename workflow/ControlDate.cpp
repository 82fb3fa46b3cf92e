// The control-date decision.
#include "workflow/ControlDate.h"

namespace docreg {

ControlDateStatus controlDateStatus(bool done, const std::optional<DateTime>& controlDate, const DateTime& today) {
    if (done || !controlDate)
        return {};
    // Whole days are subtracted: a control date of the 10th gives -2 on the 12th, reported as
    // Overdue with 2, while on the 8th it gives 2, DueSoon.
    int64_t left = controlDate->dayNumber() - today.dayNumber();
    if (left < 0)
        return {ControlDateState::Overdue, static_cast<int>(-left)};
    if (left <= kDueSoonDays)
        return {ControlDateState::DueSoon, static_cast<int>(left)};
    return {};
}

} // namespace docreg
