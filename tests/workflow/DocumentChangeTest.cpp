// Each assignment action is one transaction: all of it is saved, or none of it, and the window shows which.
#include "tests/workflow/WorkflowFixture.h"
#include "workflow/Assignments.h"
#include "workflow/CompletionFlag.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using Flags = std::vector<std::optional<bool>>;

class DocumentChangeTest : public WorkflowTest {
protected:
    /// Makes the database refuse every save of the side's register, as a full disk or a broken server would.
    void refuseRegisterSaves(const RegisterSide& on = side()) {
        const std::string table = documents(on).tableName();
        if (std::get<0>(GetParam()) == Engine::Sqlite) {
            other->execute("CREATE TRIGGER refuse_" + table + " BEFORE UPDATE ON " + table +
                           " BEGIN SELECT RAISE(ABORT, 'saving refused'); END");
            return;
        }
        other->execute("CREATE FUNCTION refuse_" + table +
                       "() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'saving refused'; END$$");
        other->execute("CREATE TRIGGER refuse_" + table + " BEFORE UPDATE ON " + table +
                       " FOR EACH ROW EXECUTE FUNCTION refuse_" + table + "()");
    }
};

// The assignment used to be committed before the flag was saved: a failure (or a kill) in between left a done
// document with an open assignment.
TEST_P(DocumentChangeTest, AFailedFlagSaveTakesTheNewAssignmentBackToo) {
    goTo(kDone);
    refuseRegisterSaves();
    const auto before = sideRows();
    EXPECT_THAT(errorMessage([&] { addAssignment(dm, side(), dates, recalcIsDo); }),
                ::testing::HasSubstr("saving refused"));
    EXPECT_EQ(sideRows(), before);
    EXPECT_EQ(documents().state(), DatasetState::Browse) << "the edit the action began is cancelled";
    EXPECT_EQ(currentNumber(), kDone);
    EXPECT_EQ(assignments().recordCount(), 1) << "the list no longer shows the assignment taken back";
}

TEST_P(DocumentChangeTest, AFailedFlagSaveTakesBackTheRemovalAndTheDoneMark) {
    struct Case {
        const char* what;
        void (*action)(TDM&, const RegisterSide&, const Recompute&);
    };
    refuseRegisterSaves();
    for (const Case& c : {Case{"remove", removeAssignment}, Case{"mark done", markDone}}) {
        SCOPED_TRACE(c.what);
        goTo(kSingleOpen);
        const auto before = sideRows();
        EXPECT_THROW(c.action(dm, side(), recalcIsDo), DatabaseError);
        EXPECT_EQ(sideRows(), before);
        EXPECT_EQ(currentNumber(), kSingleOpen);
        ASSERT_EQ(assignments().recordCount(), 1);
        EXPECT_FALSE(assignments().fieldByName("IsDo").asBoolean());
    }
}

TEST_P(DocumentChangeTest, AClerksOwnPendingEditStaysOpenWithoutTheActionsValue) {
    goTo(kSingleOpen);
    refuseRegisterSaves();
    documents().edit();
    documents().fieldByName("tema").setString("Правка клерка");
    EXPECT_THROW(markDone(dm, side(), recalcIsDo), DatabaseError);
    ASSERT_EQ(documents().state(), DatasetState::Edit);
    EXPECT_EQ(documents().fieldByName("tema").asString(), "Правка клерка");
    EXPECT_FALSE(documents().fieldByName("IsDo").asBoolean()) << "the rolled-back recompute's value is taken back";
    EXPECT_EQ(storedAssignments(kSingleOpen), (Flags{false}));
    documents().cancel();
}

TEST_P(DocumentChangeTest, ADocumentDeletedAtAnotherDeskIsSaidSoAndGetsNoAssignment) {
    goTo(kUnassigned);
    other->execute("DELETE FROM " + documents().tableName() + " WHERE number = ?", {Value::integer(kUnassigned)});
    const auto before = sideRows();
    EXPECT_EQ(errorMessage([&] { addAssignment(dm, side(), dates, recalcIsDo); }),
              "Document 4 no longer exists: it was deleted at another desk. Nothing was changed.");
    EXPECT_EQ(sideRows(), before) << "no assignment of a document that is gone";
    EXPECT_EQ(documents().state(), DatasetState::Browse);
}

TEST_P(DocumentChangeTest, AfterAFailureTheNextActionRunsAsUsual) {
    goTo(kDone);
    refuseRegisterSaves();
    EXPECT_THROW(addAssignment(dm, side(), dates, recalcIsDo), DatabaseError);
    // The transaction ended with the failure: a new one begins on the other side without "within a transaction".
    goTo(kSingleOpen, otherSide());
    markDone(dm, otherSide(), [&] { RecalcIsDo(dm, otherSide()); });
    EXPECT_EQ(documents(otherSide()).fieldByName("number").asInteger(), kSingleOpen);
    EXPECT_EQ(firstColumn(*other, "SELECT IsDo FROM " + documents(otherSide()).tableName() + " WHERE number = 2"),
              (std::vector<std::string>{"1"}));
}

INSTANTIATE_TEST_SUITE_P(EnginesAndSides, DocumentChangeTest, ::testing::ValuesIn(enginesAndSides()),
                         engineAndSideTestName);

} // namespace
} // namespace docreg::test
