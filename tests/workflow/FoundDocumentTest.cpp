// A found document made current: one shown, one the not-done filter hides, one saved at another desk since the
// register was read, one deleted there.
#include "workflow/FoundDocument.h"

#include "tests/workflow/WorkflowFixture.h"
#include "workflow/RegisterFilter.h"

namespace docreg::test {
namespace {

using FoundDocumentTest = WorkflowTest;

TEST_P(FoundDocumentTest, EachDocumentBecomesCurrentOrIsSaidToBeGone) {
    goTo(kMixed);
    EXPECT_EQ(makeFoundDocumentCurrent(dm, side(), kDone), FoundDocumentShown::Current);
    EXPECT_EQ(currentNumber(), kDone);

    toggleNotDoneFilter(dm, side());
    EXPECT_EQ(makeFoundDocumentCurrent(dm, side(), kSingleOpen), FoundDocumentShown::Current);
    EXPECT_EQ(makeFoundDocumentCurrent(dm, side(), kDone), FoundDocumentShown::FilterSwitchedOff);
    EXPECT_EQ(currentNumber(), kDone);
    EXPECT_EQ(documents().filterText(), "");

    // Saved through the other seat after this one read its register: found once the register is read again.
    int64_t added = insertRow(*other, side().isIncoming() ? "vhod" : "vihod", "tema, IsDo",
                              {Value::text("С другого места"), Value::integer(0)});
    EXPECT_EQ(makeFoundDocumentCurrent(dm, side(), added), FoundDocumentShown::Current);
    EXPECT_EQ(currentNumber(), added);

    // Deleted there and the register read again since: the current row and the filter stay as they were.
    toggleNotDoneFilter(dm, side());
    goTo(kSingleOpen);
    other->execute(std::string("DELETE FROM ") + (side().isIncoming() ? "vhod" : "vihod") + " WHERE number = ?",
                   {Value::integer(kMixed)});
    reopen();
    EXPECT_EQ(makeFoundDocumentCurrent(dm, side(), kMixed), FoundDocumentShown::Gone);
    EXPECT_EQ(currentNumber(), kSingleOpen);
    EXPECT_EQ(documents().filterText(), kNotDoneFilter);
}

INSTANTIATE_TEST_SUITE_P(EnginesAndSides, FoundDocumentTest, ::testing::ValuesIn(enginesAndSides()),
                         engineAndSideTestName);

} // namespace
} // namespace docreg::test
