// The clerk's window as one desk and the test's own connection as another, on one database of each engine: a save
// refused because the other desk changed the row says what to do, and the refresh it names keeps what was typed.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBMemo.h"
#include "ui/DBNavigator.h"
#include "ui/Unit1.h"

#include <QTest>
#include <QToolButton>

namespace docreg::test {
namespace {

using TwoDeskTest = DeskTest;

// Sets up the three ways a field can differ between two desks: tema is typed here only, descr is
// changed there only, on_vihod is changed at both. The test then follows one row through a refused
// post, a refresh that merges the two versions, and a second post that goes through.
TEST_P(TwoDeskTest, ARefreshAfterARefusedSaveKeepsTheClerksTypingAndShowsTheOtherDesksChanges) {
    startProgram();
    DBGrid* grid = Form1->DBGrid1;
    DBNavigator* navigator = Form1->DBNavigator1;
    // The SQL below names number = 1 and the cell is typed into row 0, so both rely on this being
    // the current document.
    ASSERT_EQ(DM->ADOTableVhod.fieldByName("number").asInteger(), kMixed);
    Form1->DBEdit2->setFocus();
    Form1->DBEdit2->selectAll();
    typeText(Form1->DBEdit2, QStringLiteral("Тема клерка"));
    typeIntoCell(grid, 0, columnOf(grid, "on_vihod"), QStringLiteral("Исх. 5"));
    // This runs after the typing, so the row the window read is already out of date when it is
    // posted.
    seat->execute("UPDATE vhod SET descr = 'Содержание другого места', on_vihod = 'Исх. 7' WHERE number = 1");

    QTest::mouseClick(navigator->button(DBNavigator::Post), Qt::LeftButton);
    // An assertion that stops the test, because the next line indexes the first error.
    ASSERT_EQ(boxes.errors().size(), 1u);
    const QString refusal = boxes.errors()[0];
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Row cannot be located for updating. Some values may have been "
                                                  "changed since it was last read. ")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("«Обновить»"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("Поле «На исходящее» изменили вы оба"))) << refusal.toStdString();
    EXPECT_EQ(Form1->DBEdit2->text(), QStringLiteral("Тема клерка"));

    QTest::mouseClick(navigator->button(DBNavigator::Refresh), Qt::LeftButton);
    // The recorder keeps the refusal from the first post, so a count still at one means that no
    // new error came.
    EXPECT_EQ(boxes.errors().size(), 1u) << "the refresh itself is no error";
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);
    EXPECT_EQ(Form1->DBEdit2->text(), QStringLiteral("Тема клерка")) << "typed here only: kept";
    EXPECT_EQ(Form1->DBMemo2->toPlainText(), QStringLiteral("Содержание другого места")) << "changed there only";
    EXPECT_EQ(cellText(grid, 0, columnOf(grid, "on_vihod")), QStringLiteral("Исх. 7")) << "changed at both: theirs";

    // The refresh left the merged row in Edit, so the same button now has something to write.
    QTest::mouseClick(navigator->button(DBNavigator::Post), Qt::LeftButton);
    EXPECT_EQ(boxes.errors().size(), 1u);
    // These reads go through the other desk's connection and so check what was stored, not what
    // the window holds.
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 1"), "Тема клерка");
    EXPECT_EQ(databaseText("SELECT descr FROM vhod WHERE number = 1"), "Содержание другого места");
    EXPECT_EQ(databaseText("SELECT on_vihod FROM vhod WHERE number = 1"), "Исх. 7");
}

INSTANTIATE_TEST_SUITE_P(Engines, TwoDeskTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
