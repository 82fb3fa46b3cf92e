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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t number = addDocument(!c.done, c.assignments);
        goTo(number);
        assignments().last();
        RecalcIsDo(dm, side());
        EXPECT_EQ(storedDone(number), c.done);
        EXPECT_EQ(currentNumber(), number);
        EXPECT_EQ(assignments().recordCount(), static_cast<int>(c.assignments.size()));
        if (!c.assignments.empty()) {
            EXPECT_EQ(assignments().currentIndex(), 0);
        }
    }
}

TEST_P(RecalcIsDoTest, TheSaveRereadsTheRegister) {
    goTo(kSingleOpen);
    int64_t added = insertRow(*other, documents().tableName(), "tema", {Value::text("С другого места")});
    EventCounter events(documents());
    RecalcIsDo(dm, side());
    EXPECT_EQ(events.count(DatasetEvent::Opened), 1);
    EXPECT_EQ(shownNumbers(), (std::vector<int64_t>{kMixed, kSingleOpen, kDone, kUnassigned, added}));
    EXPECT_EQ(currentNumber(), kSingleOpen);
}

TEST_P(RecalcIsDoTest, AFailedSaveEndsItOnTheDocument) {
    goTo(kUnassigned);
    // Another seat deletes the document this register still shows, so writing its flag finds no row.
    other->execute("DELETE FROM " + documents().tableName() + " WHERE number = ?", {Value::integer(kUnassigned)});
    EventCounter events(documents());
    EXPECT_THROW(RecalcIsDo(dm, side()), DatabaseError);
    EXPECT_EQ(events.count(DatasetEvent::Opened), 0);
    EXPECT_EQ(documents().state(), DatasetState::Edit);
    EXPECT_EQ(currentNumber(), kUnassigned);
    documents().cancel();
}

INSTANTIATE_TEST_SUITE_P(EnginesAndSides, RecalcIsDoTest, ::testing::ValuesIn(enginesAndSides()),
                         engineAndSideTestName);

} // namespace
} // namespace docreg::test
