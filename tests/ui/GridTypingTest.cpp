// Typing into the main window's register at a clerk's pace: the cell typed into is the one shown current, a
// lookup cell's Tab goes on and its choice taken by Enter gives way to the next typing, Ctrl+Home and Ctrl+End
// keep the column, and the current row stays in sight.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/LookupComboBox.h"
#include "ui/Unit1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

namespace docreg::test {
namespace {

/// Documents added to the seed so that the register scrolls.
const int kExtraDocuments = 40;

class GridTypingTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        for (int i = 0; i < kExtraDocuments; ++i)
            insertRow(*seat, "vhod", "tema", {Value::text("Документ " + std::to_string(i + 1))});
        startProgram();
        grid = Form1->DBGrid1;
        grid->setFocus();
    }

    int rows() const { return kSeededDocuments + kExtraDocuments; }

    bool currentRowShown() const { return grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())); }

    DBGrid* grid = nullptr;
};

TEST_F(GridTypingTest, TypingRightAfterAClickOnTheCurrentCellGoesIntoThatCell) {
    // «В» would find «Второй» in the next row by the view's search by first letters.
    int subject = columnOf(grid, "tema");
    clickCell(grid, 0, subject);
    clickCell(grid, 0, subject);
    typeIntoFocus(QStringLiteral("Вставка"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);
    QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Post), Qt::LeftButton);

    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 1"), "Вставка");
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 2"), "Второй");
}

TEST_F(GridTypingTest, TypingOnACellThatTakesNoTypingLeavesTheCurrentRowWhereItIs) {
    // The number is the database's to give; the view's search by first letters would go to document 4, then 42.
    int number = columnOf(grid, "number");
    clickCell(grid, 2, number);
    typeIntoFocus(QStringLiteral("42"));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(2, number));
    EXPECT_EQ(DM->ADOTableVhod.displayCurrentRow(), 2);
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Browse);
}

TEST_F(GridTypingTest, KeysThatAreNoTypingGiveUpTheEditorAClickOnTheCurrentCellWasToOpen) {
    int subject = columnOf(grid, "tema");
    clickCell(grid, 0, subject);
    clickCell(grid, 0, subject);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::qWait(QApplication::doubleClickInterval() * 2);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr) << "an editor opened on the row moved to";
    EXPECT_EQ(grid->indexWidget(grid->model()->index(0, subject)), nullptr);
}

TEST_F(GridTypingTest, SavingTheLastRowByAClickOnAnotherShowsTheFirstRowItReopensOn) {
    int subject = columnOf(grid, "tema");
    clickCell(grid, 0, subject);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(grid->currentIndex().row(), rows() - 1);
    typeIntoCell(grid, rows() - 1, subject, QStringLiteral("Последний, исправлен"));
    clickCell(grid, rows() - 2, subject);
    QCoreApplication::processEvents();

    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = " + std::to_string(rows())), "Последний, исправлен");
    EXPECT_EQ(DM->ADOTableVhod.currentIndex(), 0);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_TRUE(currentRowShown()) << "the grid stays scrolled away from the row the boxes below show";
}

TEST_F(GridTypingTest, CtrlHomeAndCtrlEndGoToTheFirstAndLastRowsInTheSameColumn) {
    int subject = columnOf(grid, "tema");
    clickCell(grid, 2, subject);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(rows() - 1, subject));
    EXPECT_TRUE(currentRowShown());
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, subject));
    EXPECT_TRUE(currentRowShown());
}

TEST_F(GridTypingTest, TabInALookupCellTakesTheOfferedChoiceOrWithNoneKeepsTheValueAndGoesOn) {
    struct Case {
        QString typed;
        int64_t stored; ///< the medium of document 1 afterwards; it was 1 («Бумага»)
    };
    const Case cases[] = {
        {QStringLiteral("Фа"), 2},
        {QStringLiteral("Щ"), 1},
        {QStringLiteral("Фщ"), 1}, // the list offered «Факс», then emptied
    };
    int medium = columnOf(grid, "TypeNosit");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        seat->execute("UPDATE vhod SET id_type_1 = 1 WHERE number = 1");
        QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Refresh), Qt::LeftButton);
        clickCell(grid, 0, medium);
        typeIntoFocus(c.typed);
        ASSERT_NE(qobject_cast<LookupComboBox*>(grid->indexWidget(grid->currentIndex())), nullptr)
            << "typing opened no drop-down";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, medium + 1));
        QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Post), Qt::LeftButton);
        EXPECT_EQ(databaseInteger("SELECT id_type_1 FROM vhod WHERE number = 1"), c.stored);
    }
}

TEST_F(GridTypingTest, AChoiceTakenByEnterIsReplacedByWhatIsTypedNextWhetherOrNotItChangedTheValue) {
    struct Case {
        std::vector<QString> typed; ///< each followed by Enter in the list it offers
        int64_t stored;             ///< the medium of document 1 afterwards; it was 1 («Бумага»)
    };
    const Case cases[] = {
        {{QStringLiteral("Бу"), QStringLiteral("Фа")}, 2}, // the first choice is the value the cell had
        {{QStringLiteral("Фа"), QStringLiteral("Фа"), QStringLiteral("Бу")}, 1},
        {{QStringLiteral("Фа"), QStringLiteral("Бу")}, 1},
    };
    int medium = columnOf(grid, "TypeNosit");
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringList(c.typed.begin(), c.typed.end()).join(QLatin1Char(' ')).toStdString());
        seat->execute("UPDATE vhod SET id_type_1 = 1 WHERE number = 1");
        QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Refresh), Qt::LeftButton);
        clickCell(grid, 0, medium);
        for (const QString& typed : c.typed) {
            typeIntoFocus(typed);
            // The list has shown, as it has for a clerk who reads it before Enter.
            QCoreApplication::processEvents();
            auto* combo = qobject_cast<LookupComboBox*>(grid->indexWidget(grid->currentIndex()));
            ASSERT_NE(combo, nullptr) << "typing opened no drop-down";
            ASSERT_TRUE(combo->view()->isVisible()) << "«" << combo->currentText().toStdString() << "» offers nothing";
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
            ASSERT_EQ(grid->indexWidget(grid->currentIndex()), combo)
                << "Enter in the list of «" << typed.toStdString() << "» closed the editor";
        }
        QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Post), Qt::LeftButton);
        EXPECT_EQ(databaseInteger("SELECT id_type_1 FROM vhod WHERE number = 1"), c.stored);
    }
}

TEST_F(GridTypingTest, ANewRowDroppedByAClickFarBelowLeavesTheClickedRowInSight) {
    int subject = columnOf(grid, "tema");
    clickCell(grid, 0, subject);
    QTest::keyClick(grid, Qt::Key_Insert);
    clickCell(grid, rows(), subject);
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Browse);
    EXPECT_EQ(grid->currentIndex().row(), rows() - 1);
    EXPECT_TRUE(currentRowShown());
}

TEST_F(GridTypingTest, CancellingANewRowBeingTypedIntoKeepsTheRowTheColumnAndTheFocus) {
    int subject = columnOf(grid, "tema");
    clickCell(grid, 2, subject);
    QTest::keyClick(grid, Qt::Key_Insert);
    typeIntoFocus(QStringLiteral("Новый"));
    QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Cancel), Qt::LeftButton);
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Browse);
    EXPECT_EQ(DM->ADOTableVhod.displayCurrentRow(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(grid->currentIndex().column(), subject);
    EXPECT_EQ(QApplication::focusWidget(), grid) << "the editor went, and the focus with it";
    EXPECT_EQ(databaseRowCount("vhod"), rows());
}

TEST_F(GridTypingTest, AClickThatStaysInTheEditedCellKeepsTheEditorForNavigatorPost) {
    // The cell's grid line is the cell's own but not the editor's; a hand that shakes a little between press and
    // release drags the view's selection there.
    int subject = columnOf(grid, "tema");
    clickCell(grid, 2, subject);
    QTest::keyClick(grid, Qt::Key_Insert);
    typeIntoFocus(QStringLiteral("Тест поиска"));
    QModelIndex edited = grid->currentIndex();
    QRect cell = grid->visualRect(edited);
    QPoint gridLine(cell.right() + 1, cell.center().y());
    ASSERT_EQ(grid->indexAt(gridLine), edited);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, gridLine, 30);
    QTest::mouseMove(grid->viewport(), gridLine - QPoint(3, 0), 30);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, gridLine - QPoint(3, 0), 30);
    EXPECT_EQ(QApplication::focusWidget(), grid->indexWidget(edited)) << "the editor lost the keyboard";
    typeIntoFocus(QStringLiteral(" и ещё"));
    QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Post), Qt::LeftButton, Qt::NoModifier, QPoint(), 30);

    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Browse);
    EXPECT_EQ(databaseRowCount("vhod"), rows() + 1);
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = " + std::to_string(rows() + 1)), "Тест поиска и ещё");
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr) << "the editor outlived its row's save";
}

TEST_F(GridTypingTest, AClickOnAnotherRowsIndicatorSavesTheRowTypedIntoAndMovesThere) {
    // The indicator's sections are of fixed size, and the view takes a press near their edges for a resize.
    struct Case {
        const char* where;
        int fromTop; ///< pixels from the top of the clicked row's indicator; below 0: from its middle
    };
    const Case cases[] = {{"the middle", -1}, {"the top edge", 1}, {"the bottom edge", -2}};
    int subject = columnOf(grid, "tema");
    QHeaderView* indicators = grid->verticalHeader();
    int documents = rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        clickCell(grid, 2, subject);
        QTest::keyClick(grid, Qt::Key_Insert);
        typeIntoFocus(QStringLiteral("Тест поиска"));
        int top = indicators->sectionViewportPosition(4);
        int height = indicators->sectionSize(4);
        int y = c.fromTop == -1 ? top + height / 2 : c.fromTop == -2 ? top + height - 2 : top + c.fromTop;
        ASSERT_EQ(indicators->logicalIndexAt(y), 4);
        QTest::mouseClick(indicators->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(indicators->width() / 2, y),
                          30);
        typeIntoFocus(QStringLiteral("Счёт"));
        ++documents;

        EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = " + std::to_string(documents)), "Тест поиска");
        EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit) << "the typing after the click went nowhere";
        // The save reopens the register on its first row, as a click on a cell of another row does.
        EXPECT_EQ(grid->currentIndex(), grid->model()->index(DM->ADOTableVhod.displayCurrentRow(), subject));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(grid, Qt::Key_Escape);
    }
}

} // namespace
} // namespace docreg::test
