// Day numbers of dates: the arithmetic behind "days overdue" and "this month".
#include "db/DateTime.h"

#include <gtest/gtest.h>

namespace docreg::test {
namespace {

TEST(DateTime, DayNumbersCountCalendarDays) {
    struct Case {
        DateTime date;
        int64_t dayNumber;
    };
    const Case cases[] = {
        {{1970, 1, 1}, 0},
        {{1969, 12, 31}, -1},
        {{2000, 2, 29}, 11016},
        {{2000, 3, 1}, 11017},
        {{2024, 12, 31}, 20088},
        {{2025, 1, 1}, 20089},
        {{2026, 12, 22, 23, 59, 59}, 20809},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.date.dayNumber(), c.dayNumber) << c.date.toIsoString();
        EXPECT_EQ(DateTime::fromDayNumber(c.dayNumber), c.date.date()) << c.date.toIsoString();
    }
}

} // namespace
} // namespace docreg::test
