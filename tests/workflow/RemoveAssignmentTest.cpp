// Remove assignment: the current row deleted and the flag recomputed, or nothing at all.
#include "tests/workflow/WorkflowFixture.h"
#include "workflow/Assignments.h"

namespace docreg::test {
namespace {

using RemoveAssignmentTest = WorkflowTest;
using Flags = std::vector<std::optional<bool>>;

// The cases cover a removal that completes the document and one that does not. Taking row 1 from
// {true, false} leaves {true}, so the flag goes from false to true; taking row 0 leaves {false},
// so it goes from true to false. Removing the only assignment leaves none, which counts as done.
TEST_P(RemoveAssignmentTest, RecomputesTheDocumentFromTheAssignmentsLeft) {
    struct Case {
        const char* what;
        Flags assignments;
        int removed; ///< the row made current before the removal
        Flags left;
        bool done;
    };
    const Case cases[] = {
        {"the only assignment of a not-done document", {false}, 0, {}, true},
        {"the open one beside a done one", {true, false}, 1, {true}, true},
        {"a done one beside an open one", {true, false}, 0, {false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stored flag starts wrong, so that only a recompute can make it right.
        int64_t number = addDocument(!c.done, c.assignments);
        goTo(number);
        // The position counts from zero, and removeAssignment deletes whichever row is current, so
        // this line decides which assignment goes.
        assignments().moveTo(c.removed);
        removeAssignment(dm, side(), recalcIsDo);
        EXPECT_EQ(storedAssignments(number), c.left);
        EXPECT_EQ(storedDone(number), c.done);
        EXPECT_EQ(currentNumber(), number);
        EXPECT_EQ(assignments().recordCount(), static_cast<int>(c.left.size()));
    }
}

// Unlike markDone, which quietly does nothing on an empty list, removal throws. The flag staying
// null shows that the error comes before the recompute, which would have stored true for a
// document without assignments.
TEST_P(RemoveAssignmentTest, WithoutAssignmentsFailsWithTheEmptyDatasetMessageAndDoesNotRecompute) {
    goTo(kUnassigned);
    EXPECT_EQ(errorMessage([&] { removeAssignment(dm, side(), recalcIsDo); }),
              std::string(side().isIncoming() ? "ADOTableVhodMakers" : "ADOTableVihodMakers") +
                  ": Cannot perform this operation on an empty dataset");
    EXPECT_EQ(storedDone(kUnassigned), std::nullopt);
    EXPECT_EQ(recomputes, 0);
}

TEST_P(RemoveAssignmentTest, DoesNothingUnlessTheAssignmentsAreBrowsed) {
    goTo(kSingleOpen);
    const auto before = sideRows();

    // An assignment in the middle of an edit must be neither deleted nor posted, and the dataset
    // has to stay in Edit so that the user's input is kept.
    assignments().edit();
    removeAssignment(dm, side(), recalcIsDo);
    EXPECT_EQ(assignments().state(), DatasetState::Edit);
    EXPECT_EQ(sideRows(), before);
    // The edit is dropped here so that the second half tests a closed list alone, with no pending
    // change behind it.
    assignments().cancel();

    assignments().close();
    // On a closed list the call returns without an error, unlike on an open but empty one. The
    // recompute count below covers both halves of the test.
    removeAssignment(dm, side(), recalcIsDo);
    EXPECT_EQ(sideRows(), before);
    EXPECT_EQ(recomputes, 0);
}

INSTANTIATE_TEST_SUITE_P(EnginesAndSides, RemoveAssignmentTest, ::testing::ValuesIn(enginesAndSides()),
                         engineAndSideTestName);

} // namespace
} // namespace docreg::test
