// Find by number: a shown document made current, every kind of miss leaving the register alone.
#include "workflow/RegisterSearch.h"
#include "tests/workflow/WorkflowFixture.h"
#include "workflow/RegisterFilter.h"

namespace docreg::test {
namespace {

using RegisterSearchTest = WorkflowTest;
using Numbers = std::vector<int64_t>;

// A successful search must also bring the assignment list along: the single row with this executor
// belongs to the document found, not to kMixed, where the register started.
TEST_P(RegisterSearchTest, AShownDocumentBecomesCurrentWithItsAssignments) {
    EXPECT_TRUE(findByNumber(dm, side(), std::to_string(kSingleOpen)));
    EXPECT_EQ(currentNumber(), kSingleOpen);
    ASSERT_EQ(assignments().recordCount(), 1);
    EXPECT_EQ(assignments().fieldByName("MakersFIO").asString(), "Сидоров В. В.");
}

TEST_P(RegisterSearchTest, AMissLeavesTheCurrentRow) {
    // Starting away from the first row makes a search that resets the position before failing
    // visible.
    goTo(kDone);
    // No document has an index, so text that is none finds nothing either.
    for (const char* text : {"", "abc", "3x", "99", "0", "-3"}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        EXPECT_FALSE(findByNumber(dm, side(), text));
        EXPECT_EQ(currentNumber(), kDone);
        EXPECT_EQ(shownNumbers(), (Numbers{kMixed, kSingleOpen, kDone, kUnassigned}));
    }
}

TEST_P(RegisterSearchTest, TextThatIsNoPlainNumberIsLookedForAsTheRegistrationIndex) {
    std::string table = side().isIncoming() ? "vhod" : "vihod";
    // Both indexes are written through the other connection, hence the reopen() before searching.
    // The second one, '2', deliberately equals the number of kSingleOpen but is given to
    // kUnassigned, so that the two ways of searching compete for the same text.
    other->execute("UPDATE " + table + " SET reg_index = 'Вх-2026/0153' WHERE number = ?", {Value::integer(kDone)});
    other->execute("UPDATE " + table + " SET reg_index = '2' WHERE number = ?", {Value::integer(kUnassigned)});
    reopen();
    struct Case {
        const char* text;
        std::optional<int64_t> found;
    };
    const Case cases[] = {
        {"Вх-2026/0153", kDone},
        {"вх-2026/0153", kDone},         // case does not matter
        {"2", kSingleOpen},              // a plain number is a number, even where an index reads the same
        {"Вх-2026/015", std::nullopt},   // the whole index, not its beginning
        {"Вх-2026/0153 ", std::nullopt}, // as typed
    };
    // A miss is expected to leave the register on kMixed, which is why each case returns there
    // first and value_or falls back to it. For "2" the result must be kSingleOpen, found by its
    // number, and not kUnassigned, found by its index. The lower-case "вх" shows that ignoring
    // case has to work for Cyrillic letters as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        goTo(kMixed);
        EXPECT_EQ(findByNumber(dm, side(), c.text), c.found.has_value());
        EXPECT_EQ(currentNumber(), c.found.value_or(kMixed));
    }
}

TEST_P(RegisterSearchTest, ADocumentTheFilterHidesIsNotFound) {
    // The filter goes on before goTo because toggling it can change the current row. kDone still
    // exists in the table, so the miss shows that the search covers the shown rows and does not
    // lift the filter to reach others.
    toggleNotDoneFilter(dm, side());
    goTo(kSingleOpen);
    EXPECT_FALSE(findByNumber(dm, side(), std::to_string(kDone)));
    EXPECT_EQ(currentNumber(), kSingleOpen);
    EXPECT_EQ(shownNumbers(), (Numbers{kMixed, kSingleOpen, kUnassigned}));
}

TEST_P(RegisterSearchTest, APendingEditIsSavedFirst) {
    goTo(kDone);
    documents().edit();
    documents().fieldByName("tema").setString("Исправлено");
    // The search has to leave the row being edited, so the edit is posted to kDone before
    // kSingleOpen becomes current.
    EXPECT_TRUE(findByNumber(dm, side(), std::to_string(kSingleOpen)));
    EXPECT_EQ(storedTema(kDone), "Исправлено");
    EXPECT_EQ(currentNumber(), kSingleOpen);
}

// A closed register is an error and not a miss: findByNumber throws instead of returning false,
// and the message names the dataset of the side that was searched.
TEST_P(RegisterSearchTest, OnAClosedRegisterFailsWithTheClosedDatasetMessage) {
    documents().close();
    EXPECT_EQ(errorMessage([&] { findByNumber(dm, side(), "1"); }),
              std::string(side().isIncoming() ? "ADOTableVhod" : "ADOTableVihod") +
                  ": Cannot perform this operation on a closed dataset");
}

INSTANTIATE_TEST_SUITE_P(EnginesAndSides, RegisterSearchTest, ::testing::ValuesIn(enginesAndSides()),
                         engineAndSideTestName);

} // namespace
} // namespace docreg::test
