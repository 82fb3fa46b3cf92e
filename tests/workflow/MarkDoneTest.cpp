// Mark done: the current assignment set done and the flag recomputed, with and without the not-done filter.
#include "tests/common/ErrorMessage.h"
#include "tests/workflow/WorkflowFixture.h"
#include "workflow/Assignments.h"
#include "workflow/RegisterFilter.h"

#include <chrono>

namespace docreg::test {
namespace {

using MarkDoneTest = WorkflowTest;
using Flags = std::vector<std::optional<bool>>;
using Numbers = std::vector<int64_t>;

// The counter recomputes belongs to the recalcIsDo callback handed to markDone, so 1 shows that
// marking a single assignment runs the recompute exactly once. The document must also still be
// current after the recompute has saved it.
TEST_P(MarkDoneTest, TheLastOpenAssignmentMakesTheDocumentDone) {
    goTo(kSingleOpen);
    markDone(dm, side(), recalcIsDo);
    EXPECT_EQ(storedAssignments(kSingleOpen), (Flags{true}));
    EXPECT_EQ(storedDone(kSingleOpen), true);
    EXPECT_EQ(currentNumber(), kSingleOpen);
    EXPECT_EQ(recomputes, 1);
}

TEST_P(MarkDoneTest, TheDatabaseStampsTheDayTheAssignmentWasDone) {
    goTo(kMixed);
    // The day is read on both sides of the call because the run may cross midnight: if before is
    // the 31st and after the 1st, a stamp of either day is right.
    DateTime before = DateTime::today();
    markDone(dm, side(), recalcIsDo);
    DateTime after = DateTime::today();
    // Ordering by number puts the open assignment of kMixed first and the one already done second,
    // which the two row checks below rely on.
    auto rows = other->query("SELECT date_done FROM " + std::string(side().assignmentTable()) + " WHERE " +
                                 std::string(side().documentKeyColumn()) + " = ? ORDER BY number",
                             {Value::integer(kMixed)});
    ASSERT_TRUE(rows->next());
    auto stamped = DateTime::parse(rows->textAt(0));
    ASSERT_TRUE(stamped) << rows->textAt(0);
    // Only the year, month and day are kept, so a stamp that carries a time of day still compares
    // equal to today().
    DateTime day{stamped->year, stamped->month, stamped->day};
    EXPECT_TRUE(day == before || day == after) << rows->textAt(0);
    // The other assignment was done before and is not touched.
    ASSERT_TRUE(rows->next());
    EXPECT_TRUE(rows->isNull(0));
}

// Once done, kSingleOpen no longer passes the filter, so the register cannot return to it and
// lands on kMixed, the first row shown. The two assignments counted at the end are those of
// kMixed, which shows that the assignment list followed the move.
TEST_P(MarkDoneTest, WithTheFilterOnTheDocumentDoneLeavesTheRegisterForItsFirstShownRow) {
    toggleNotDoneFilter(dm, side());
    goTo(kSingleOpen);
    markDone(dm, side(), recalcIsDo);
    EXPECT_EQ(storedDone(kSingleOpen), true);
    EXPECT_EQ(shownNumbers(), (Numbers{kMixed, kUnassigned}));
    EXPECT_EQ(currentNumber(), kMixed);
    EXPECT_EQ(assignments().recordCount(), 2);
}

TEST_P(MarkDoneTest, WithTheFilterOnTheLastShownDocumentDoneEmptiesTheRegister) {
    // The update also reaches kUnassigned, whose stored flag is null and which the filter would
    // otherwise still show. It goes through the other connection, so the register has to be
    // reopened before the filter works on the new flags.
    other->execute("UPDATE " + documents().tableName() + " SET IsDo = ? WHERE number <> ?",
                   {Value::integer(1), Value::integer(kSingleOpen)});
    reopen();
    toggleNotDoneFilter(dm, side());
    ASSERT_EQ(shownNumbers(), (Numbers{kSingleOpen}));
    markDone(dm, side(), recalcIsDo);
    EXPECT_EQ(storedDone(kSingleOpen), true);
    EXPECT_EQ(documents().recordCount(), 0);
    EXPECT_EQ(assignments().recordCount(), 0);
}

TEST_P(MarkDoneTest, MarksTheCurrentAssignmentNotTheFirst) {
    goTo(kMixed);
    // This moves to the second assignment, which is already done. Marking it again must leave
    // {false, true}; had markDone taken the first row instead, the result would be {true, true}
    // and the document would be done.
    assignments().next();
    markDone(dm, side(), recalcIsDo);
    EXPECT_EQ(storedAssignments(kMixed), (Flags{false, true}));
    EXPECT_EQ(storedDone(kMixed), false);
}

TEST_P(MarkDoneTest, AnAssignmentAlreadyDoneStillRecomputesTheDocument) {
    // The document is stored as not done although its one assignment is done, so the flag can
    // become true only if markDone recomputes even when the mark itself changes nothing.
    int64_t number = addDocument(false, {true});
    goTo(number);
    markDone(dm, side(), recalcIsDo);
    EXPECT_EQ(storedAssignments(number), (Flags{true}));
    EXPECT_EQ(storedDone(number), true);
}

// A recompute would store true here, because a document with no assignments counts as done. The
// flag staying null, together with the zero count, shows that markDone stopped before recomputing.
TEST_P(MarkDoneTest, WithoutAssignmentsDoesNothing) {
    goTo(kUnassigned);
    markDone(dm, side(), recalcIsDo);
    EXPECT_EQ(storedDone(kUnassigned), std::nullopt);
    EXPECT_EQ(recomputes, 0);
}

TEST_P(MarkDoneTest, ADocumentAnotherDeskIsChangingIsWaitedForFiveSecondsThenMarkedOnceItIsDone) {
    goTo(kSingleOpen);
    // The other desk holds the document as its own action would: SQLite's write lock, a server's row lock.
    other->beginTransaction();
    other->lockRow(documents().tableName(), "number", Value::integer(kSingleOpen));
    auto start = std::chrono::steady_clock::now();
    // The other desk's transaction stays open during the whole call, so markDone must give up with
    // an error by itself; the rollback comes only after the wait has been measured.
    DatabaseError error = thrownError([&] { markDone(dm, side(), recalcIsDo); });
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    other->rollback();
    if (std::get<0>(GetParam()) == Engine::Postgres)
        EXPECT_EQ(error.kind(), DatabaseErrorKind::LockWait) << error.what();
    else
        EXPECT_STREQ(error.what(), "database is locked");
    // The lower bound leaves a tenth of a second for timer inaccuracy. The upper bound allows for
    // a slow machine but not for a second full wait, which would bring the total to about ten
    // seconds.
    EXPECT_GE(waited, 4.9);
    EXPECT_LT(waited, 8.0);
    // The failed attempt must leave neither half behind: the assignment is still open and the
    // document's flag agrees with it.
    EXPECT_EQ(storedAssignments(kSingleOpen), (Flags{false}));
    EXPECT_EQ(storedDone(kSingleOpen), false);

    // The retry uses the same data module with no reopen or new goTo, so the failure must have
    // left the desk on its document and able to start another action.
    markDone(dm, side(), recalcIsDo);
    EXPECT_EQ(storedAssignments(kSingleOpen), (Flags{true}));
    EXPECT_EQ(storedDone(kSingleOpen), true);
}

INSTANTIATE_TEST_SUITE_P(EnginesAndSides, MarkDoneTest, ::testing::ValuesIn(enginesAndSides()), engineAndSideTestName);

} // namespace
} // namespace docreg::test
