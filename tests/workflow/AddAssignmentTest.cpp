// Add assignment: the date asked for, the statement executed, the new row shown and the flag recomputed.
#include "tests/workflow/WorkflowFixture.h"
#include "workflow/Assignments.h"

namespace docreg::test {
namespace {

using AddAssignmentTest = WorkflowTest;
using Flags = std::vector<std::optional<bool>>;

TEST_P(AddAssignmentTest, AddingToADoneDocumentMakesItNotDoneAndKeepsItCurrent) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        dates.presets.clear();
        goTo(*side, kDone);
        ASSERT_TRUE(dm.ADOTableMakers.locate("number", "3"));
        const DateTime before = DateTime::today();
        addAssignment(dm, *side, dates);
        const DateTime after = DateTime::today();

        ASSERT_EQ(dates.presets.size(), 1u);
        EXPECT_TRUE(dates.presets[0] == before || dates.presets[0] == after);
        EXPECT_EQ(storedAssignments(*side, kDone), (Flags{true, false}));
        EXPECT_EQ(storedDone(*side, kDone), false);
        EXPECT_EQ(currentNumber(*side), kDone);
        Dataset& shown = assignments(*side);
        ASSERT_EQ(shown.recordCount(), 2);
        shown.last();
        EXPECT_EQ(shown.fieldByName("MakersFIO").asString(), "Сидоров В. В.");
        EXPECT_EQ(shown.fieldByName("date2").asDateTime(), (DateTime{2026, 12, 22}));
        EXPECT_FALSE(shown.fieldByName("IsDo").asBoolean());
    }
}

TEST_P(AddAssignmentTest, SendsTheStatementCharacterForCharacter) {
    struct Case {
        const RegisterSide& side;
        const char* statement;
    };
    const Case cases[] = {
        {RegisterSide::incoming(), R"(Insert into VhodMakers (id_vhod,id_makers,date2) values (12,3,"2026-12-22"))"},
        {RegisterSide::outgoing(), R"(Insert into VihodMakers (id_vihod,id_makers,date2) values (12,3,"2026-12-22"))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sideName(c.side));
        insertRow(*other, documents(c.side).tableName(), "number, tema", {Value::integer(12), Value::text("Дюжина")});
        reopen(c.side);
        goTo(c.side, 12);
        ASSERT_TRUE(dm.ADOTableMakers.locate("number", "3"));
        addAssignment(dm, c.side, dates);
        EXPECT_EQ(dm.ADOQuery1.sqlText(), c.statement);
        EXPECT_EQ(storedAssignments(c.side, 12), (Flags{false}));
        EXPECT_EQ(currentNumber(c.side), 12);
    }
}

TEST_P(AddAssignmentTest, CancellingInsertsNothingAndChangesNoFlag) {
    dates.answer.accepted = false;
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        dates.presets.clear();
        goTo(*side, kUnassigned);
        const auto before = sideRows(*side);
        EventCounter reopened(assignments(*side));
        addAssignment(dm, *side, dates);
        EXPECT_EQ(dates.presets.size(), 1u);
        EXPECT_EQ(sideRows(*side), before);
        EXPECT_EQ(reopened.count(DatasetEvent::Opened), 0);
        EXPECT_EQ(currentNumber(*side), kUnassigned);
    }
    EXPECT_EQ(dm.ADOQuery1.sqlText(), "");
}

TEST_P(AddAssignmentTest, OnAnEmptyRegisterTheDateIsNotEvenAskedFor) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        other->execute("DELETE FROM " + std::string(side->assignmentTable()));
        other->execute("DELETE FROM " + documents(*side).tableName());
        reopen(*side);
        addAssignment(dm, *side, dates);
        EXPECT_TRUE(dates.presets.empty());
        EXPECT_TRUE(tableRows(side->assignmentTable()).empty());
    }
    EXPECT_EQ(dm.ADOQuery1.sqlText(), "");
}

TEST_P(AddAssignmentTest, OnAClosedRegisterFailsWithTheClosedDatasetMessage) {
    struct Case {
        const RegisterSide& side;
        const char* message;
    };
    for (const Case& c :
         {Case{RegisterSide::incoming(), "ADOTableVhod: Cannot perform this operation on a closed dataset"},
          {RegisterSide::outgoing(), "ADOTableVihod: Cannot perform this operation on a closed dataset"}}) {
        documents(c.side).close();
        EXPECT_EQ(errorMessage([&] { addAssignment(dm, c.side, dates); }), c.message);
    }
    EXPECT_TRUE(dates.presets.empty());
}

TEST_P(AddAssignmentTest, AnEmptyExecutorListGivesTheDatabasesErrorAndChangesNothing) {
    other->execute("DELETE FROM makers");
    dm.ADOTableMakers.close();
    dm.ADOTableMakers.open();
    struct Case {
        const RegisterSide& side;
        const char* statement;
    };
    const Case cases[] = {
        {RegisterSide::incoming(), R"(Insert into VhodMakers (id_vhod,id_makers,date2) values (4,,"2026-12-22"))"},
        {RegisterSide::outgoing(), R"(Insert into VihodMakers (id_vihod,id_makers,date2) values (4,,"2026-12-22"))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sideName(c.side));
        goTo(c.side, kUnassigned);
        const auto before = sideRows(c.side);
        EventCounter assignmentEvents(assignments(c.side));
        EventCounter registerEvents(documents(c.side));
        EXPECT_THROW(addAssignment(dm, c.side, dates), DatabaseError);
        EXPECT_EQ(dm.ADOQuery1.sqlText(), c.statement);
        // Neither the refresh nor the recompute ran: kUnassigned would have been written done.
        EXPECT_EQ(sideRows(c.side), before);
        EXPECT_EQ(assignmentEvents.count(DatasetEvent::Opened), 0);
        EXPECT_EQ(registerEvents.count(DatasetEvent::Opened), 0);
        EXPECT_EQ(currentNumber(c.side), kUnassigned);
    }
}

TEST_P(AddAssignmentTest, TheSameExecutorTwiceGivesTwoRowsThatBothCount) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        goTo(*side, kUnassigned);
        addAssignment(dm, *side, dates);
        addAssignment(dm, *side, dates);
        EXPECT_EQ(storedAssignments(*side, kUnassigned), (Flags{false, false}));
        EXPECT_EQ(storedDone(*side, kUnassigned), false);
        ASSERT_EQ(assignments(*side).recordCount(), 2);

        markDone(dm, *side);
        EXPECT_EQ(storedAssignments(*side, kUnassigned), (Flags{true, false}));
        EXPECT_EQ(storedDone(*side, kUnassigned), false);

        assignments(*side).next();
        markDone(dm, *side);
        EXPECT_EQ(storedAssignments(*side, kUnassigned), (Flags{true, true}));
        EXPECT_EQ(storedDone(*side, kUnassigned), true);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AddAssignmentTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
