// The not-done filter: on and off again, the row it makes current, a pending edit, a closed register.
#include "workflow/RegisterFilter.h"
#include "tests/workflow/WorkflowFixture.h"

namespace docreg::test {
namespace {

using RegisterFilterTest = WorkflowTest;
using Numbers = std::vector<int64_t>;

TEST_P(RegisterFilterTest, TwoTogglesRestoreTheFullRegister) {
    toggleNotDoneFilter(dm, side());
    EXPECT_EQ(documents().filterText(), "[IsDO] = false");
    // kUnassigned is listed although its stored flag is null, so the filter treats a missing value
    // as not done.
    EXPECT_EQ(shownNumbers(), (Numbers{kMixed, kSingleOpen, kUnassigned}));
    toggleNotDoneFilter(dm, side());
    EXPECT_EQ(documents().filterText(), "");
    EXPECT_EQ(shownNumbers(), (Numbers{kMixed, kSingleOpen, kDone, kUnassigned}));
}

TEST_P(RegisterFilterTest, OnADoneDocumentTheFirstNotDoneOneBecomesCurrent) {
    goTo(kDone);
    toggleNotDoneFilter(dm, side());
    EXPECT_EQ(currentNumber(), kMixed);
    // Two assignments belong to kMixed, while kDone has one, so the count shows that the
    // assignment list moved along with the register.
    EXPECT_EQ(assignments().recordCount(), 2);
}

TEST_P(RegisterFilterTest, APendingEditIsSavedFirst) {
    goTo(kDone);
    documents().edit();
    documents().fieldByName("tema").setString("Исправлено");
    toggleNotDoneFilter(dm, side());
    // The filter hides kDone, so its new subject is checked in the database and not in the
    // register. Had the edit been dropped or left pending, the stored text or the Browse state
    // below would differ.
    EXPECT_EQ(storedTema(kDone), "Исправлено");
    EXPECT_EQ(documents().state(), DatasetState::Browse);
    EXPECT_EQ(shownNumbers(), (Numbers{kMixed, kSingleOpen, kUnassigned}));
}

TEST_P(RegisterFilterTest, OnAClosedRegisterTheTextWaitsForTheOpen) {
    documents().close();
    // With no rows to reread, the toggle can only set the filter text. The later open() has to
    // apply it, which the shown numbers confirm.
    toggleNotDoneFilter(dm, side());
    EXPECT_EQ(documents().filterText(), kNotDoneFilter);
    documents().open();
    EXPECT_EQ(shownNumbers(), (Numbers{kMixed, kSingleOpen, kUnassigned}));
}

INSTANTIATE_TEST_SUITE_P(EnginesAndSides, RegisterFilterTest, ::testing::ValuesIn(enginesAndSides()),
                         engineAndSideTestName);

} // namespace
} // namespace docreg::test
