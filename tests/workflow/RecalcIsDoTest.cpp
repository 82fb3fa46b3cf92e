// RecalcIsDo: the flag from all the document's assignments, the save with its refresh, the return to the document.
#include "tests/workflow/WorkflowFixture.h"
#include "workflow/CompletionFlag.h"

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
    for (const RegisterSide* side : bothSides()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sideName(*side)) + ": " + c.what);
            int64_t number = addDocument(*side, !c.done, c.assignments);
            goTo(*side, number);
            assignments(*side).last();
            RecalcIsDo(dm, *side);
            EXPECT_EQ(storedDone(*side, number), c.done);
            EXPECT_EQ(currentNumber(*side), number);
            EXPECT_EQ(assignments(*side).recordCount(), static_cast<int>(c.assignments.size()));
            if (!c.assignments.empty()) {
                EXPECT_EQ(assignments(*side).currentIndex(), 0);
            }
        }
    }
}

TEST_P(RecalcIsDoTest, TheSaveRereadsTheRegister) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        goTo(*side, kSingleOpen);
        int64_t added = insertRow(*other, documents(*side).tableName(), "tema", {Value::text("С другого места")});
        EventCounter events(documents(*side));
        RecalcIsDo(dm, *side);
        EXPECT_EQ(events.count(DatasetEvent::Opened), 1);
        EXPECT_EQ(shownNumbers(*side), (std::vector<int64_t>{kMixed, kSingleOpen, kDone, kUnassigned, added}));
        EXPECT_EQ(currentNumber(*side), kSingleOpen);
    }
}

TEST_P(RecalcIsDoTest, AFailedSaveEndsItOnTheDocument) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        goTo(*side, kUnassigned);
        // Another seat deletes the document this register still shows, so writing its flag finds no row.
        other->execute("DELETE FROM " + documents(*side).tableName() + " WHERE number = ?",
                       {Value::integer(kUnassigned)});
        EventCounter events(documents(*side));
        EXPECT_THROW(RecalcIsDo(dm, *side), DatabaseError);
        EXPECT_EQ(events.count(DatasetEvent::Opened), 0);
        EXPECT_EQ(documents(*side).state(), DatasetState::Edit);
        EXPECT_EQ(currentNumber(*side), kUnassigned);
        documents(*side).cancel();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RecalcIsDoTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
