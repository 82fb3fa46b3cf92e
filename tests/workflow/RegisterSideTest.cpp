// The register sides: which side RecalcIsDo's flag means, and that each action keeps to its own side's tables.
#include "tests/workflow/WorkflowFixture.h"
#include "workflow/Assignments.h"
#include "workflow/RegisterFilter.h"
#include "workflow/RegisterSearch.h"

namespace docreg::test {
namespace {

// The flag is true for incoming and false for outgoing; swapping the two would send a recompute to
// the other side's tables.
TEST(RegisterSideTest, RecalcIsDosFlagNamesTheSide) {
    EXPECT_EQ(RegisterSide::of(true), RegisterSide::incoming());
    EXPECT_EQ(RegisterSide::of(false), RegisterSide::outgoing());
}

TEST(RegisterSideTest, EachSideNamesItsOwnDatasetsAndTable) {
    // The module is constructed without DataModuleCreate, so these names are checked with no
    // database opened.
    TDM dm{pageRows()};
    const RegisterSide& in = RegisterSide::incoming();
    const RegisterSide& out = RegisterSide::outgoing();
    EXPECT_EQ(in.registerDataset(dm).name(), "ADOTableVhod");
    EXPECT_EQ(in.assignmentDataset(dm).name(), "ADOTableVhodMakers");
    EXPECT_EQ(in.assignmentTable(), "VhodMakers");
    EXPECT_EQ(in.documentKeyColumn(), "id_vhod");
    EXPECT_EQ(out.registerDataset(dm).name(), "ADOTableVihod");
    EXPECT_EQ(out.assignmentDataset(dm).name(), "ADOTableVihodMakers");
    EXPECT_EQ(out.assignmentTable(), "VihodMakers");
    EXPECT_EQ(out.documentKeyColumn(), "id_vihod");
}

using SideIsolationTest = WorkflowTest;

TEST_P(SideIsolationTest, EveryActionLeavesTheOtherSideUntouched) {
    // The other side is parked on a row that is not its first, so that a stray reopen or move
    // there would show in the position checks at the end.
    goTo(kSingleOpen, otherSide());
    const auto ownBefore = sideRows();
    const auto otherBefore = sideRows(otherSide());

    // kUnassigned has no assignments, so the one added here is the only row markDone can act on.
    // The removal then uses kMixed, which has two.
    goTo(kUnassigned);
    addAssignment(dm, side(), dates, recalcIsDo);
    markDone(dm, side(), recalcIsDo);
    goTo(kMixed);
    removeAssignment(dm, side(), recalcIsDo);
    toggleNotDoneFilter(dm, side());
    // kSingleOpen is not done, so it is still shown under the filter just set and the search can
    // succeed.
    EXPECT_TRUE(findByNumber(dm, side(), std::to_string(kSingleOpen)));

    // This guards against an empty proof: if the actions had changed nothing on their own side,
    // the other side being unchanged would say nothing.
    EXPECT_NE(sideRows(), ownBefore);
    EXPECT_EQ(sideRows(otherSide()), otherBefore);
    EXPECT_EQ(documents(otherSide()).filterText(), "");
    EXPECT_EQ(currentNumber(otherSide()), kSingleOpen);
    EXPECT_EQ(assignments(otherSide()).recordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(EnginesAndSides, SideIsolationTest, ::testing::ValuesIn(enginesAndSides()),
                         engineAndSideTestName);

} // namespace
} // namespace docreg::test
