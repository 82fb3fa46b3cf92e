// Remove assignment: the current row deleted and the flag recomputed, or nothing at all.
#include "tests/workflow/WorkflowFixture.h"
#include "workflow/Assignments.h"

namespace docreg::test {
namespace {

using RemoveAssignmentTest = WorkflowTest;
using Flags = std::vector<std::optional<bool>>;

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
    for (const RegisterSide* side : bothSides()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sideName(*side)) + ": " + c.what);
            // The stored flag starts wrong, so that only a recompute can make it right.
            int64_t number = addDocument(*side, !c.done, c.assignments);
            goTo(*side, number);
            assignments(*side).moveTo(c.removed);
            removeAssignment(dm, *side);
            EXPECT_EQ(storedAssignments(*side, number), c.left);
            EXPECT_EQ(storedDone(*side, number), c.done);
            EXPECT_EQ(currentNumber(*side), number);
            EXPECT_EQ(assignments(*side).recordCount(), static_cast<int>(c.left.size()));
        }
    }
}

TEST_P(RemoveAssignmentTest, WithoutAssignmentsFailsWithTheEmptyDatasetMessageAndDoesNotRecompute) {
    struct Case {
        const RegisterSide& side;
        const char* message;
    };
    for (const Case& c :
         {Case{RegisterSide::incoming(), "ADOTableVhodMakers: Cannot perform this operation on an empty dataset"},
          {RegisterSide::outgoing(), "ADOTableVihodMakers: Cannot perform this operation on an empty dataset"}}) {
        SCOPED_TRACE(sideName(c.side));
        goTo(c.side, kUnassigned);
        EXPECT_EQ(errorMessage([&] { removeAssignment(dm, c.side); }), c.message);
        EXPECT_EQ(storedDone(c.side, kUnassigned), std::nullopt);
    }
}

TEST_P(RemoveAssignmentTest, DoesNothingUnlessTheAssignmentsAreBrowsed) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        goTo(*side, kSingleOpen);
        const auto before = sideRows(*side);

        assignments(*side).edit();
        removeAssignment(dm, *side);
        EXPECT_EQ(assignments(*side).state(), DatasetState::Edit);
        EXPECT_EQ(sideRows(*side), before);
        assignments(*side).cancel();

        assignments(*side).close();
        removeAssignment(dm, *side);
        EXPECT_EQ(sideRows(*side), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RemoveAssignmentTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
