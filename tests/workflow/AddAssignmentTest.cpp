// Add assignment: the date asked for, the statement executed, the new row shown and the flag recomputed.
#include "tests/workflow/WorkflowFixture.h"
#include "workflow/Assignments.h"

namespace docreg::test {
namespace {

using AddAssignmentTest = WorkflowTest;
using Flags = std::vector<std::optional<bool>>;

// kDone starts with a single finished assignment. The added one is open, so the stored flags go
// from {true} to {true, false} and the recompute has to turn the document's own flag from true to
// false.
TEST_P(AddAssignmentTest, AddingToADoneDocumentMakesItNotDoneAndKeepsItCurrent) {
    goTo(kDone);
    ASSERT_TRUE(dm.ADOTableMakers.locate("number", "3"));
    // Today is read on both sides of the call, so a run that crosses midnight still matches one of
    // the two values.
    const DateTime before = DateTime::today();
    addAssignment(dm, side(), dates, recalcIsDo);
    const DateTime after = DateTime::today();

    ASSERT_EQ(dates.presets.size(), 1u);
    EXPECT_TRUE(dates.presets[0] == before || dates.presets[0] == after);
    EXPECT_EQ(recomputes, 1);
    EXPECT_EQ(storedAssignments(kDone), (Flags{true, false}));
    EXPECT_EQ(storedDone(kDone), false);
    EXPECT_EQ(currentNumber(), kDone);
    Dataset& shown = assignments();
    ASSERT_EQ(shown.recordCount(), 2);
    // The new row comes after the one that was there already, so the cursor has to move to the end
    // before its fields are read.
    shown.last();
    EXPECT_EQ(shown.fieldByName("MakersFIO").asString(), "Сидоров В. В.");
    EXPECT_EQ(shown.fieldByName("date2").asString(), "2026-12-22");
    EXPECT_FALSE(shown.fieldByName("IsDo").asBoolean());
}

// Document 12 and executor 3 differ, so swapped values would show in the text. Document 12 starts
// without assignments, which makes the single false flag below the new row's.
TEST_P(AddAssignmentTest, SendsTheStatementCharacterForCharacter) {
    other->execute("INSERT INTO " + documents().tableName() + " (number, tema) VALUES (?, ?)",
                   {Value::integer(12), Value::text("Дюжина")});
    // The row was written through the other connection, so the register is read again before goTo
    // can find it.
    reopen();
    goTo(12);
    ASSERT_TRUE(dm.ADOTableMakers.locate("number", "3"));
    addAssignment(dm, side(), dates, recalcIsDo);
    EXPECT_EQ(dm.ADOQuery1.sqlText(),
              side().isIncoming() ? R"(Insert into VhodMakers (id_vhod,id_makers,date2) values (12,3,"2026-12-22"))"
                                  : R"(Insert into VihodMakers (id_vihod,id_makers,date2) values (12,3,"2026-12-22"))");
    EXPECT_EQ(storedAssignments(12), (Flags{false}));
    EXPECT_EQ(currentNumber(), 12);
}

TEST_P(AddAssignmentTest, CancellingInsertsNothingAndChangesNoFlag) {
    dates.answer.accepted = false;
    goTo(kUnassigned);
    const auto before = sideRows();
    // Attached before the action, so that a refresh of the assignment list during it would be
    // counted.
    EventCounter reopened(assignments());
    addAssignment(dm, side(), dates, recalcIsDo);
    EXPECT_EQ(dates.presets.size(), 1u);
    EXPECT_EQ(sideRows(), before);
    EXPECT_EQ(reopened.count(DatasetEvent::Opened), 0);
    EXPECT_EQ(currentNumber(), kUnassigned);
    // An empty statement text shows that the action stopped before it even built the insert, not
    // merely before running it.
    EXPECT_EQ(dm.ADOQuery1.sqlText(), "");
    EXPECT_EQ(recomputes, 0);
}

TEST_P(AddAssignmentTest, OnAnEmptyRegisterTheDateIsNotEvenAskedFor) {
    other->execute("DELETE FROM " + std::string(side().assignmentTable()));
    other->execute("DELETE FROM " + documents().tableName());
    // Without this the register would still show the rows read before the deletion, and the empty
    // case would not be reached.
    reopen();
    addAssignment(dm, side(), dates, recalcIsDo);
    EXPECT_TRUE(dates.presets.empty());
    EXPECT_TRUE(tableRows(side().assignmentTable()).empty());
    EXPECT_EQ(dm.ADOQuery1.sqlText(), "");
    EXPECT_EQ(recomputes, 0);
}

TEST_P(AddAssignmentTest, OnAClosedRegisterFailsWithTheClosedDatasetMessage) {
    documents().close();
    // The message begins with the dataset's name, so the expected text depends on the side.
    EXPECT_EQ(errorMessage([&] { addAssignment(dm, side(), dates, recalcIsDo); }),
              std::string(side().isIncoming() ? "ADOTableVhod" : "ADOTableVihod") +
                  ": Cannot perform this operation on a closed dataset");
    // The failure comes before the date question, so the clerk is not asked for a date that could
    // not be used.
    EXPECT_TRUE(dates.presets.empty());
}

TEST_P(AddAssignmentTest, AnEmptyExecutorListGivesTheDatabasesErrorAndChangesNothing) {
    other->execute("DELETE FROM makers");
    // The executor list is read again so that it has no current row. Its number then joins the
    // statement as empty text, giving "(4,,", which the database rejects as a syntax error.
    dm.ADOTableMakers.close();
    dm.ADOTableMakers.open();
    goTo(kUnassigned);
    const auto before = sideRows();
    EventCounter assignmentEvents(assignments());
    EventCounter registerEvents(documents());
    EXPECT_THROW(addAssignment(dm, side(), dates, recalcIsDo), DatabaseError);
    // The failed statement stays readable in the query. It already holds the date, so the date was
    // asked for before the database refused.
    EXPECT_EQ(dm.ADOQuery1.sqlText(),
              side().isIncoming() ? R"(Insert into VhodMakers (id_vhod,id_makers,date2) values (4,,"2026-12-22"))"
                                  : R"(Insert into VihodMakers (id_vihod,id_makers,date2) values (4,,"2026-12-22"))");
    // Neither the refresh nor the recompute ran: kUnassigned would have been written done.
    EXPECT_EQ(sideRows(), before);
    EXPECT_EQ(assignmentEvents.count(DatasetEvent::Opened), 0);
    EXPECT_EQ(registerEvents.count(DatasetEvent::Opened), 0);
    EXPECT_EQ(currentNumber(), kUnassigned);
    EXPECT_EQ(recomputes, 0);
}

// No uniqueness rule holds for an executor within a document: each call adds its own row, and the
// document is done only when both rows are.
TEST_P(AddAssignmentTest, TheSameExecutorTwiceGivesTwoRowsThatBothCount) {
    goTo(kUnassigned);
    addAssignment(dm, side(), dates, recalcIsDo);
    addAssignment(dm, side(), dates, recalcIsDo);
    EXPECT_EQ(storedAssignments(kUnassigned), (Flags{false, false}));
    EXPECT_EQ(storedDone(kUnassigned), false);
    ASSERT_EQ(assignments().recordCount(), 2);

    // Marks the current assignment, here the first of the two. The other is still open, so the
    // document stays not done.
    markDone(dm, side(), recalcIsDo);
    EXPECT_EQ(storedAssignments(kUnassigned), (Flags{true, false}));
    EXPECT_EQ(storedDone(kUnassigned), false);

    // Relies on markDone leaving the cursor on the first row: one step then reaches the second,
    // and {true, true} finally makes the document done.
    assignments().next();
    markDone(dm, side(), recalcIsDo);
    EXPECT_EQ(storedAssignments(kUnassigned), (Flags{true, true}));
    EXPECT_EQ(storedDone(kUnassigned), true);
}

INSTANTIATE_TEST_SUITE_P(EnginesAndSides, AddAssignmentTest, ::testing::ValuesIn(enginesAndSides()),
                         engineAndSideTestName);

} // namespace
} // namespace docreg::test
