// The insert statement of a new assignment, built without a database.
#include "workflow/AssignmentStatement.h"

#include <gtest/gtest.h>

namespace docreg {
namespace {

TEST(AssignmentStatementTest, JoinsTheTextExactly) {
    struct Case {
        const RegisterSide& side;
        const char* document;
        const char* maker;
        DateTime date;
        const char* statement;
    };
    const Case cases[] = {
        {RegisterSide::incoming(),
         "12",
         "3",
         {2026, 12, 22},
         R"(Insert into VhodMakers (id_vhod,id_makers,date2) values (12,3,"2026-12-22"))"},
        {RegisterSide::outgoing(),
         "12",
         "3",
         {2026, 12, 22},
         R"(Insert into VihodMakers (id_vihod,id_makers,date2) values (12,3,"2026-12-22"))"},
        // Single-digit month and day are padded and the time of day is dropped.
        {RegisterSide::incoming(),
         "7",
         "15",
         {2027, 1, 5, 14, 30, 9},
         R"(Insert into VhodMakers (id_vhod,id_makers,date2) values (7,15,"2027-01-05"))"},
        // No executor: the number is left out, for the database to reject.
        {RegisterSide::outgoing(),
         "4",
         "",
         {2026, 3, 1},
         R"(Insert into VihodMakers (id_vihod,id_makers,date2) values (4,,"2026-03-01"))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(insertAssignmentStatement(c.side, c.document, c.maker, c.date), c.statement);
}

TEST(AssignmentStatementTest, TheDateIsYearMonthDay) {
    EXPECT_EQ(assignmentDateText({2026, 12, 22}), "2026-12-22");
    EXPECT_EQ(assignmentDateText({987, 2, 3, 23, 59, 59}), "0987-02-03");
}

} // namespace
} // namespace docreg
