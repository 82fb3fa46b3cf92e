// The navigator: which buttons each dataset state enables, what they do, the delete question.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace docreg::test {
namespace {

using B = DBNavigator;

// Drives the main window's navigator with mouse and key events and checks the outcome in up to
// three places: the dataset's state and current row, the grid that shows it, and the database read
// back by SQL. Changes from elsewhere go through `seat`, behind the program's dataset. Message
// boxes are answered by `boxes`, so an answer has to be queued before the click that raises the
// question.
class DBNavigatorTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        navigator = Form1->DBNavigator1;
    }

    /// The buttons enabled now, as a string of their initials in order, "-" for a disabled one.
    std::string enabledButtons() const {
        // The letters follow the order of the buttons; Post is O because P already stands for
        // Prior. "--NLIDE--R" is thus the first row: nowhere to go back to, and nothing to post or
        // cancel.
        const char initials[] = "FPNLIDEOCR";
        std::string out;
        for (int i = 0; i < B::kButtonCount; ++i)
            out += navigator->button(static_cast<B::Button>(i))->isEnabled() ? initials[i] : '-';
        return out;
    }

    DBNavigator* navigator = nullptr;
};

TEST_F(DBNavigatorTest, EnablesTheButtonsTheDatasetsStateAllows) {
    Dataset& vhod = DM->ADOTableVhod;
    struct Step {
        const char* name;
        std::function<void()> act;
        std::string enabled;
    };
    // The steps run in order on one dataset, and each starts from what the one before it left:
    // "editing" begins on the last row, "inserting" out of that edit, and "opened again by
    // Refresh" still carries the filter that matches nothing. Moving a step changes the strings
    // expected after it.
    const Step steps[] = {
        {"first row", [] {}, "--NLIDE--R"},
        {"middle row", [&] { vhod.moveTo(1); }, "FPNLIDE--R"},
        {"last row", [&] { vhod.last(); }, "FP--IDE--R"},
        {"editing", [&] { vhod.edit(); }, "FP--ID-OCR"},
        {"inserting", [&] { vhod.insert(); }, "FPNLID-OCR"},
        {"cancelled", [&] { vhod.cancel(); }, "FP--IDE--R"},
        {"filtered to nothing", [&] { vhod.setFilterText("tema = 'Нет такого'"); }, "----I----R"},
        {"a refresh whose read failed",
         [&] {
             // With the table renamed away, the read behind Refresh fails; it is renamed back so
             // that the next step can succeed. After such a failure Refresh stays enabled as the
             // way to reopen, whereas the plain close() of the last step disables it too.
             seat->execute("ALTER TABLE vhod RENAME TO vhod_away");
             QTest::mouseClick(navigator->button(B::Refresh), Qt::LeftButton);
             seat->execute("ALTER TABLE vhod_away RENAME TO vhod");
             EXPECT_FALSE(vhod.active());
         },
         "---------R"},
        {"opened again by Refresh", [&] { QTest::mouseClick(navigator->button(B::Refresh), Qt::LeftButton); },
         "----I----R"},
        {"closed", [&] { vhod.close(); }, "----------"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(enabledButtons(), step.enabled) << step.name;
    }
}

TEST_F(DBNavigatorTest, ButtonsMoveEditAndSaveTheRegister) {
    Dataset& vhod = DM->ADOTableVhod;
    QTest::mouseClick(navigator->button(B::Last), Qt::LeftButton);
    EXPECT_EQ(vhod.currentIndex(), kSeededDocuments - 1);
    QTest::mouseClick(navigator->button(B::Prior), Qt::LeftButton);
    EXPECT_EQ(vhod.currentIndex(), kSeededDocuments - 2);
    QTest::mouseClick(navigator->button(B::Edit), Qt::LeftButton);
    EXPECT_EQ(vhod.state(), DatasetState::Edit);
    vhod.fieldByName("tema").setString("Через навигатор");
    QTest::mouseClick(navigator->button(B::Post), Qt::LeftButton);
    EXPECT_EQ(vhod.state(), DatasetState::Browse);
    // Last and then Prior end on index kSeededDocuments - 2, which is document number 3. The saved
    // text is read from the database, so a value kept only in the dataset would not pass.
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 3"), "Через навигатор");
    EXPECT_EQ(vhod.currentIndex(), 0) << "a saved register reopens on its first row";
    EXPECT_EQ(Form1->DBGrid1->currentIndex().row(), 0);
    QTest::mouseClick(navigator->button(B::Insert), Qt::LeftButton);
    EXPECT_EQ(vhod.state(), DatasetState::Insert);
    QTest::mouseClick(navigator->button(B::Cancel), Qt::LeftButton);
    EXPECT_EQ(vhod.state(), DatasetState::Browse);
    // The insert given up with Cancel must leave no row in the table.
    EXPECT_EQ(databaseRowCount("vhod"), kSeededDocuments);
}

TEST_F(DBNavigatorTest, RefreshShowsAnotherSeatsChange) {
    seat->execute("UPDATE vhod SET tema = 'Чужая правка' WHERE number = 1");
    QTest::mouseClick(navigator->button(B::Refresh), Qt::LeftButton);
    // Reads the grid's model rather than the dataset, so the change has to travel from the table
    // through the dataset to the view.
    EXPECT_EQ(Form1->DBGrid1->model()->index(0, 3).data().toString(), QStringLiteral("Чужая правка"));
}

TEST_F(DBNavigatorTest, DeleteAsksFirstAndDeletesOnlyOnOk) {
    boxes.answerNext(QMessageBox::Cancel);
    QTest::mouseClick(navigator->button(B::Delete), Qt::LeftButton);
    // Stops the test if no question was asked, because the next check takes the first recorded
    // box.
    ASSERT_EQ(boxes.questionCount(), 1);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Delete record?\nУдалить эту запись? Нажмите «OK», чтобы удалить её, или «Отмена», "
                             "чтобы оставить."));
    EXPECT_EQ(boxes.boxes()[0].title, QStringLiteral("Подтверждение"));
    EXPECT_EQ(databaseRowCount("vhod"), kSeededDocuments);

    boxes.answerNext(QMessageBox::Ok);
    QTest::mouseClick(navigator->button(B::Delete), Qt::LeftButton);
    EXPECT_EQ(databaseRowCount("vhod"), kSeededDocuments - 1);
    // The row that went is the one that was current when the program started, not just some row.
    EXPECT_EQ(databaseInteger("SELECT COUNT(*) FROM vhod WHERE number = 1"), 0);
}

TEST_F(DBNavigatorTest, ButtonsHaveIconsAndNoToolTips) {
    for (int i = 0; i < B::kButtonCount; ++i) {
        QToolButton* button = navigator->button(static_cast<B::Button>(i));
        EXPECT_FALSE(button->icon().isNull()) << i;
        EXPECT_TRUE(button->toolTip().isEmpty()) << i;
        EXPECT_TRUE(button->text().isEmpty()) << i;
        EXPECT_EQ(button->width(), 24) << "ten buttons share the 240 pixels";
    }
}

TEST_F(DBNavigatorTest, AFailedPostShowsTheErrorAndTheNextActionRuns) {
    Dataset& vhod = DM->ADOTableVhod;
    vhod.edit();
    vhod.fieldByName("tema").setString("Проиграет");
    // Another seat changes the row meanwhile, so this post cannot find the row it read.
    seat->execute("UPDATE vhod SET tema = 'Выиграл' WHERE number = 1");
    QTest::mouseClick(navigator->button(B::Post), Qt::LeftButton);
    ASSERT_EQ(boxes.errors().size(), 1u);
    // The failed post keeps the dataset in edit, so what was typed is still there to be cancelled
    // or tried again.
    EXPECT_EQ(vhod.state(), DatasetState::Edit);

    // Cancel ends the edit that lost, so Next is a plain move with nothing left to save.
    QTest::mouseClick(navigator->button(B::Cancel), Qt::LeftButton);
    QTest::mouseClick(navigator->button(B::Next), Qt::LeftButton);
    EXPECT_EQ(vhod.currentIndex(), 1);
    // Still the one error from Post: neither Cancel nor Next raised another.
    EXPECT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 1"), "Выиграл");
}

TEST_F(DBNavigatorTest, PostSavesWhatIsBeingTypedInACellAndCancelDropsIt) {
    DBGrid* grid = Form1->DBGrid1;
    int tema = columnOf(grid, "tema");
    struct Case {
        B::Button button;
        std::string saved;
    };
    // Both cases type the same text into the same cell; Post must store it, and Cancel must leave
    // the seeded subject.
    for (const Case& c : {Case{B::Post, "Набрано"}, Case{B::Cancel, "Первый"}}) {
        SCOPED_TRACE(c.saved);
        grid->setCurrentIndex(grid->model()->index(0, tema));
        QTest::keyClick(grid, Qt::Key_F2);
        // F2 opens the cell's editor, which takes the focus. The cast gives null if the focus went
        // to something other than a line edit, and the test then stops.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        typeText(editor, QStringLiteral("Набрано"));
        EXPECT_TRUE(navigator->button(B::Post)->isEnabled()) << "the row is in edit from the first keystroke";
        EXPECT_TRUE(navigator->button(B::Cancel)->isEnabled());

        QTest::mouseClick(navigator->button(c.button), Qt::LeftButton);
        EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Browse);
        EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 1"), c.saved);
        // Lets events queued by the click run before the focus and the cell are checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), grid) << "the editor is closed";
        EXPECT_EQ(cellText(grid, 0, tema), QString::fromStdString(c.saved));
        // Puts the seeded subject back and rereads it, so that the second case starts from the
        // same row as the first.
        seat->execute("UPDATE vhod SET tema = 'Первый' WHERE number = 1");
        QTest::mouseClick(navigator->button(B::Refresh), Qt::LeftButton);
    }
}

TEST_F(DBNavigatorTest, AnUnreadableCellStopsTheNavigatorsAction) {
    DBGrid* grid = Form1->DBGrid1;
    clickCell(grid, 0, columnOf(grid, "date_control"));
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    typeText(editor, QStringLiteral("32.13"));
    // The text typed, "32.13", names neither a real day nor a real month. Next first has the open
    // cell written, that fails with one error, and the move is given up.
    QTest::mouseClick(navigator->button(B::Next), Qt::LeftButton);
    EXPECT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(DM->ADOTableVhod.currentIndex(), 0) << "the move did not happen";
    // The row stays in edit, so the bad text can still be corrected or cancelled.
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);
}

TEST_F(DBNavigatorTest, KeyboardPicksAndPressesAButton) {
    navigator->setFocus();
    // Two steps right from the first button reach the third. First and Prior are disabled on the
    // first row but still count as steps; if they were skipped, the second step would go past Next
    // to Last.
    QTest::keyClick(navigator, Qt::Key_Right);
    QTest::keyClick(navigator, Qt::Key_Right);
    QTest::keyClick(navigator, Qt::Key_Space);
    EXPECT_EQ(DM->ADOTableVhod.currentIndex(), 1) << "the third button is next";
}

} // namespace
} // namespace docreg::test
