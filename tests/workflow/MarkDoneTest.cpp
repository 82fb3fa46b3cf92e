// Mark done: the current assignment set done and the flag recomputed, with and without the not-done filter.
#include "tests/workflow/WorkflowFixture.h"
#include "workflow/Assignments.h"
#include "workflow/RegisterFilter.h"

namespace docreg::test {
namespace {

using MarkDoneTest = WorkflowTest;
using Flags = std::vector<std::optional<bool>>;
using Numbers = std::vector<int64_t>;

TEST_P(MarkDoneTest, TheLastOpenAssignmentMakesTheDocumentDone) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        goTo(*side, kSingleOpen);
        markDone(dm, *side);
        EXPECT_EQ(storedAssignments(*side, kSingleOpen), (Flags{true}));
        EXPECT_EQ(storedDone(*side, kSingleOpen), true);
        EXPECT_EQ(currentNumber(*side), kSingleOpen);
    }
}

TEST_P(MarkDoneTest, TheDatabaseStampsTheDayTheAssignmentWasDone) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        goTo(*side, kMixed);
        DateTime before = DateTime::today();
        markDone(dm, *side);
        DateTime after = DateTime::today();
        auto rows = other->query("SELECT date_done FROM " + std::string(side->assignmentTable()) + " WHERE " +
                                     std::string(side->documentKeyColumn()) + " = ? ORDER BY number",
                                 {Value::integer(kMixed)});
        ASSERT_TRUE(rows->next());
        auto stamped = DateTime::parse(rows->textAt(0));
        ASSERT_TRUE(stamped) << rows->textAt(0);
        DateTime day{stamped->year, stamped->month, stamped->day};
        EXPECT_TRUE(day == before || day == after) << rows->textAt(0);
        // The other assignment was done before and is not touched.
        ASSERT_TRUE(rows->next());
        EXPECT_TRUE(rows->isNull(0));
    }
}

TEST_P(MarkDoneTest, WithTheFilterOnTheDocumentDoneLeavesTheRegisterForItsFirstShownRow) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        toggleNotDoneFilter(dm, *side);
        goTo(*side, kSingleOpen);
        markDone(dm, *side);
        EXPECT_EQ(storedDone(*side, kSingleOpen), true);
        EXPECT_EQ(shownNumbers(*side), (Numbers{kMixed, kUnassigned}));
        EXPECT_EQ(currentNumber(*side), kMixed);
        EXPECT_EQ(assignments(*side).recordCount(), 2);
    }
}

TEST_P(MarkDoneTest, WithTheFilterOnTheLastShownDocumentDoneEmptiesTheRegister) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        other->execute("UPDATE " + documents(*side).tableName() + " SET IsDo = ? WHERE number <> ?",
                       {Value::integer(1), Value::integer(kSingleOpen)});
        reopen(*side);
        toggleNotDoneFilter(dm, *side);
        ASSERT_EQ(shownNumbers(*side), (Numbers{kSingleOpen}));
        markDone(dm, *side);
        EXPECT_EQ(storedDone(*side, kSingleOpen), true);
        EXPECT_EQ(documents(*side).recordCount(), 0);
        EXPECT_EQ(assignments(*side).recordCount(), 0);
    }
}

TEST_P(MarkDoneTest, MarksTheCurrentAssignmentNotTheFirst) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        goTo(*side, kMixed);
        assignments(*side).next();
        markDone(dm, *side);
        EXPECT_EQ(storedAssignments(*side, kMixed), (Flags{false, true}));
        EXPECT_EQ(storedDone(*side, kMixed), false);
    }
}

TEST_P(MarkDoneTest, AnAssignmentAlreadyDoneStillRecomputesTheDocument) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        int64_t number = addDocument(*side, false, {true});
        goTo(*side, number);
        markDone(dm, *side);
        EXPECT_EQ(storedAssignments(*side, number), (Flags{true}));
        EXPECT_EQ(storedDone(*side, number), true);
    }
}

TEST_P(MarkDoneTest, WithoutAssignmentsDoesNothing) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        goTo(*side, kUnassigned);
        markDone(dm, *side);
        EXPECT_EQ(storedDone(*side, kUnassigned), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, MarkDoneTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
