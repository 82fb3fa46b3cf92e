// RecalcIsDo: the flag from all the document's assignments, the save with its refresh, the return to the document.
#include "tests/workflow/WorkflowFixture.h"
#include "workflow/CompletionFlag.h"
#include "workflow/DocumentChange.h"

namespace docreg::test {
namespace {

using RecalcIsDoTest = WorkflowTest;
using Flags = std::vector<std::optional<bool>>;

TEST_P(RecalcIsDoTest, DoneExactlyWhenNoAssignmentIsOpen) {
    struct Case {
        const char* what;
        Flags assignments;
        bool done;
    };
    const Case cases[] = {
        {"no assignments", {}, true},
        {"all done", {true, true}, true},
        {"the open one last", {true, true, false}, false},
        {"the open one first", {false, true, true}, false},
        {"a missing value reads open", {true, std::nullopt}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each document starts with the opposite of the expected flag, so a recompute that wrote
        // nothing would fail. For {true, true, false} the stored flag starts true and must end
        // false.
        int64_t number = addDocument(!c.done, c.assignments);
        goTo(number);
        // Leaving the first assignment makes the later index check meaningful: position 0
        // afterwards means the save refreshed the list and did not merely leave it where it was.
        assignments().last();
        changeDocument(dm, side(), [&] { RecalcIsDo(dm, side()); });
        EXPECT_EQ(storedDone(number), c.done);
        EXPECT_EQ(currentNumber(), number);
        EXPECT_EQ(assignments().recordCount(), static_cast<int>(c.assignments.size()));
        // An empty list has no current row, so the position is checked only where there are
        // assignments.
        if (!c.assignments.empty()) {
            EXPECT_EQ(assignments().currentIndex(), 0);
        }
    }
}

TEST_P(RecalcIsDoTest, TheSaveRereadsTheRegister) {
    goTo(kSingleOpen);
    // The row is added through the other connection and so is not yet in this desk's register. It
    // can appear in the shown numbers only if the save reads the table again.
    int64_t added = insertRow(*other, documents().tableName(), "tema", {Value::text("С другого места")});
    // The counter is attached after goTo, so it sees just the events of the change itself; one
    // Opened means that the save reopens the register once, not once per step.
    EventCounter events(documents());
    changeDocument(dm, side(), [&] { RecalcIsDo(dm, side()); });
    EXPECT_EQ(events.count(DatasetEvent::Opened), 1);
    EXPECT_EQ(shownNumbers(), (std::vector<int64_t>{kMixed, kSingleOpen, kDone, kUnassigned, added}));
    EXPECT_EQ(currentNumber(), kSingleOpen);
}

TEST_P(RecalcIsDoTest, AnotherDesksAssignmentsCountThoughThisListDoesNotShowThem) {
    goTo(kDone);
    ASSERT_EQ(assignments().recordCount(), 1);
    // The register now lists one assignment, which is done, while the table holds two, one of them
    // open. Counting the loaded rows would give true; counting the stored ones gives false, as
    // expected below.
    insertRow(*other, std::string(side().assignmentTable()),
              std::string(side().documentKeyColumn()) + ", id_makers, date2, IsDo",
              {Value::integer(kDone), Value::integer(1), Value::text("2026-02-01"), Value::integer(0)});
    changeDocument(dm, side(), [&] { RecalcIsDo(dm, side()); });
    EXPECT_EQ(storedDone(kDone), false);
    EXPECT_EQ(currentNumber(), kDone);
    EXPECT_EQ(assignments().recordCount(), 2) << "the list shows what was counted";
}

// Writing only what differs from this desk's copy left the flag as another desk had written it.
TEST_P(RecalcIsDoTest, TheFlagIsWrittenEvenWhenThisDesksCopyAlreadyHoldsIt) {
    goTo(kSingleOpen);
    other->execute("UPDATE " + documents().tableName() + " SET IsDo = ? WHERE number = ?",
                   {Value::integer(1), Value::integer(kSingleOpen)});
    // Three values are in play: the database holds 1, this desk's copy holds false, and the open
    // assignment makes the computed flag false. Comparing the computed flag with the copy would
    // find no difference and leave the 1 stored.
    ASSERT_FALSE(documents().fieldByName("IsDo").asBoolean()) << "this desk still shows it not done";
    changeDocument(dm, side(), [&] { RecalcIsDo(dm, side()); });
    EXPECT_EQ(storedDone(kSingleOpen), false);
    EXPECT_EQ(currentNumber(), kSingleOpen);
}

INSTANTIATE_TEST_SUITE_P(EnginesAndSides, RecalcIsDoTest, ::testing::ValuesIn(enginesAndSides()),
                         engineAndSideTestName);

} // namespace
} // namespace docreg::test
