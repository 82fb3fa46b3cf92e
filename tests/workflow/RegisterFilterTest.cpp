// The not-done filter: on and off again, the row it makes current, a pending edit, a closed register.
#include "workflow/RegisterFilter.h"
#include "tests/workflow/WorkflowFixture.h"

namespace docreg::test {
namespace {

using RegisterFilterTest = WorkflowTest;
using Numbers = std::vector<int64_t>;

TEST_P(RegisterFilterTest, TwoTogglesRestoreTheFullRegister) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        toggleNotDoneFilter(dm, *side);
        EXPECT_EQ(documents(*side).filterText(), "[IsDO] = false");
        EXPECT_EQ(shownNumbers(*side), (Numbers{kMixed, kSingleOpen, kUnassigned}));
        toggleNotDoneFilter(dm, *side);
        EXPECT_EQ(documents(*side).filterText(), "");
        EXPECT_EQ(shownNumbers(*side), (Numbers{kMixed, kSingleOpen, kDone, kUnassigned}));
    }
}

TEST_P(RegisterFilterTest, OnADoneDocumentTheFirstNotDoneOneBecomesCurrent) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        goTo(*side, kDone);
        toggleNotDoneFilter(dm, *side);
        EXPECT_EQ(currentNumber(*side), kMixed);
        EXPECT_EQ(assignments(*side).recordCount(), 2);
    }
}

TEST_P(RegisterFilterTest, APendingEditIsSavedFirst) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        goTo(*side, kDone);
        documents(*side).edit();
        documents(*side).fieldByName("tema").setString("Исправлено");
        toggleNotDoneFilter(dm, *side);
        EXPECT_EQ(storedTema(*side, kDone), "Исправлено");
        EXPECT_EQ(documents(*side).state(), DatasetState::Browse);
        EXPECT_EQ(shownNumbers(*side), (Numbers{kMixed, kSingleOpen, kUnassigned}));
    }
}

TEST_P(RegisterFilterTest, OnAClosedRegisterTheTextWaitsForTheOpen) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        documents(*side).close();
        toggleNotDoneFilter(dm, *side);
        EXPECT_EQ(documents(*side).filterText(), kNotDoneFilter);
        documents(*side).open();
        EXPECT_EQ(shownNumbers(*side), (Numbers{kMixed, kSingleOpen, kUnassigned}));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RegisterFilterTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
