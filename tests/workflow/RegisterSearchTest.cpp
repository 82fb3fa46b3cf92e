// Find by number: a shown document made current, every kind of miss leaving the register alone.
#include "workflow/RegisterSearch.h"
#include "tests/workflow/WorkflowFixture.h"
#include "workflow/RegisterFilter.h"

namespace docreg::test {
namespace {

using RegisterSearchTest = WorkflowTest;
using Numbers = std::vector<int64_t>;

TEST_P(RegisterSearchTest, AShownDocumentBecomesCurrentWithItsAssignments) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        EXPECT_TRUE(findByNumber(dm, *side, std::to_string(kSingleOpen)));
        EXPECT_EQ(currentNumber(*side), kSingleOpen);
        ASSERT_EQ(assignments(*side).recordCount(), 1);
        EXPECT_EQ(assignments(*side).fieldByName("MakersFIO").asString(), "Сидоров В. В.");
    }
}

TEST_P(RegisterSearchTest, AMissLeavesTheCurrentRow) {
    const char* texts[] = {"", "abc", "3x", "99", "0", "-3"};
    for (const RegisterSide* side : bothSides()) {
        goTo(*side, kDone);
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(sideName(*side)) + ": \"" + text + "\"");
            EXPECT_FALSE(findByNumber(dm, *side, text));
            EXPECT_EQ(currentNumber(*side), kDone);
            EXPECT_EQ(shownNumbers(*side), (Numbers{kMixed, kSingleOpen, kDone, kUnassigned}));
        }
    }
}

TEST_P(RegisterSearchTest, ADocumentTheFilterHidesIsNotFound) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        toggleNotDoneFilter(dm, *side);
        goTo(*side, kSingleOpen);
        EXPECT_FALSE(findByNumber(dm, *side, std::to_string(kDone)));
        EXPECT_EQ(currentNumber(*side), kSingleOpen);
        EXPECT_EQ(shownNumbers(*side), (Numbers{kMixed, kSingleOpen, kUnassigned}));
    }
}

TEST_P(RegisterSearchTest, APendingEditIsSavedFirst) {
    for (const RegisterSide* side : bothSides()) {
        SCOPED_TRACE(sideName(*side));
        goTo(*side, kDone);
        documents(*side).edit();
        documents(*side).fieldByName("tema").setString("Исправлено");
        EXPECT_TRUE(findByNumber(dm, *side, std::to_string(kSingleOpen)));
        EXPECT_EQ(storedTema(*side, kDone), "Исправлено");
        EXPECT_EQ(currentNumber(*side), kSingleOpen);
    }
}

TEST_P(RegisterSearchTest, OnAClosedRegisterFailsWithTheClosedDatasetMessage) {
    documents(RegisterSide::outgoing()).close();
    EXPECT_EQ(errorMessage([&] { findByNumber(dm, RegisterSide::outgoing(), "1"); }),
              "ADOTableVihod: Cannot perform this operation on a closed dataset");
}

INSTANTIATE_TEST_SUITE_P(Engines, RegisterSearchTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
