// Where a document stands against its control date: done or not, against every kind of control date.
#include "workflow/ControlDate.h"

#include <gtest/gtest.h>

namespace docreg::test {
namespace {

using State = ControlDateState;

// The day count is never negative: the state tells whether it counts days past the control date or
// days left until it.
TEST(ControlDate, StatusOfEveryKindOfDocument) {
    // The day is close to the year's end so that the span of three days ahead crosses into
    // January.
    const DateTime today{2026, 12, 30};
    struct Case {
        const char* what;
        bool done;
        std::optional<DateTime> control;
        ControlDateStatus expected;
    };
    // Due soon covers 0 to 3 days ahead: 2 January gives 3, while 3 January, 4 days ahead, gets
    // the default status, written {}. Only calendar days count, so 23:59 yesterday is still 1 day
    // overdue. A done document gets the default status whatever its date, as does one without a
    // control date.
    const Case cases[] = {
        {"long past", false, DateTime{2025, 12, 30}, {State::Overdue, 365}},
        {"yesterday", false, DateTime{2026, 12, 29}, {State::Overdue, 1}},
        {"yesterday with a time of day", false, DateTime{2026, 12, 29, 23, 59, 0}, {State::Overdue, 1}},
        {"today", false, today, {State::DueSoon, 0}},
        {"today, later in the day", false, DateTime{2026, 12, 30, 18, 0, 0}, {State::DueSoon, 0}},
        {"tomorrow", false, DateTime{2026, 12, 31}, {State::DueSoon, 1}},
        {"in three days, in the new year", false, DateTime{2027, 1, 2}, {State::DueSoon, 3}},
        {"in four days", false, DateTime{2027, 1, 3}, {}},
        {"next year", false, DateTime{2027, 12, 30}, {}},
        {"no control date", false, std::nullopt, {}},
        {"done, long past", true, DateTime{2025, 12, 30}, {}},
        {"done, yesterday", true, DateTime{2026, 12, 29}, {}},
        {"done, today", true, today, {}},
        {"done, in two days", true, DateTime{2027, 1, 1}, {}},
        {"done, next year", true, DateTime{2027, 12, 30}, {}},
        {"done, no control date", true, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        ControlDateStatus status = controlDateStatus(c.done, c.control, today);
        // State and days are compared apart, so a failure names the case and the part that
        // differs.
        EXPECT_EQ(status.state, c.expected.state) << c.what;
        EXPECT_EQ(status.days, c.expected.days) << c.what;
    }
}

TEST(ControlDate, DaysCountAcrossLeapDaysAndMonthEnds) {
    // From 28 February to 1 March is 2 days in 2024, through the 29th, but 1 day in 2023.
    EXPECT_EQ(controlDateStatus(false, DateTime{2024, 2, 28}, DateTime{2024, 3, 1}),
              (ControlDateStatus{State::Overdue, 2}));
    EXPECT_EQ(controlDateStatus(false, DateTime{2023, 2, 28}, DateTime{2023, 3, 1}),
              (ControlDateStatus{State::Overdue, 1}));
    // The leap day counts ahead as well: 27 February to 1 March 2024 is 3 days, the last value
    // still due soon.
    EXPECT_EQ(controlDateStatus(false, DateTime{2024, 3, 1}, DateTime{2024, 2, 27}),
              (ControlDateStatus{State::DueSoon, 3}));
}

} // namespace
} // namespace docreg::test
