// A register of many documents in the real window: the number drop-down opens on a screenful of choices and
// narrows as the user types, moves by keys and takes a clicked choice, Ctrl+End reaches the last document, and a long
// read shows its progress.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "tests/common/RecordingConnection.h"
#include "ui/DBGrid.h"
#include "ui/LookupComboBox.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace docreg::test {
namespace {

constexpr int kDocuments = 100000;

class PagedRegisterTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        seat->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(kDocuments - kSeededDocuments) +
                      ") INSERT INTO vhod (tema, id_source) SELECT 'Документ ' || i, 1 + i % 2 FROM n");
        startProgram();
    }
};

TEST_F(PagedRegisterTest, TheNumberDropDownShowsAScreenfulAndNarrowsToTheTypedDigits) {
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    DBGrid* grid = Form1->DBGrid4;
    int column = columnOf(grid, "Number2_isx");
    clickCell(grid, 0, column);
    // The incoming register opened anew on its first page: a look at every choice would read all its rows.
    Dataset& vhod = DM->ADOTableVhod;
    vhod.setChangeFeed(nullptr);
    vhod.close();
    vhod.open();
    QTest::keyClick(grid, Qt::Key_F2);
    auto* combo = qobject_cast<LookupComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), kDocuments) << "every incoming document is a choice";
    EXPECT_EQ(combo->currentText(), QStringLiteral("2")) << "the outgoing document answers incoming 2";
    EXPECT_TRUE(vhod.hasUnreadRows()) << "made";
    combo->showPopup();
    EXPECT_TRUE(vhod.hasUnreadRows()) << "the editor and its list were made without a look at every choice";
    combo->hidePopup();

    // The choices seen through a recorder; the combo box would delete a model of its own that it lets go of.
    ShownRows shown;
    combo->model()->setParent(&shown);
    shown.setSourceModel(combo->model());
    combo->setModel(&shown);
    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());
    combo->view()->grab(); // painted as the screen would paint it
    EXPECT_FALSE(shown.rows.empty());
    EXPECT_LE(shown.rows.size(), 100u) << "the list reads the choices it shows, not all " << kDocuments;
    combo->hidePopup();

    // Typing narrows the list to the numbers that begin so: 12, 120-129, 1200-1299, 12000-12999.
    combo->setModel(shown.sourceModel());
    combo->selectKey(Value::integer(2));
    QTest::keyClicks(combo, "12");
    EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("12"));
    ASSERT_EQ(combo->count(), 1 + 10 + 100 + 1000);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("12"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("120"));
    EXPECT_EQ(combo->itemText(11), QStringLiteral("1200"));
    EXPECT_EQ(combo->itemText(combo->count() - 1), QStringLiteral("12999"));
    QTest::keyClicks(QApplication::focusWidget(), "34");
    EXPECT_EQ(combo->lineEdit()->text(), QStringLiteral("1234"));
    EXPECT_EQ(combo->count(), 1 + 10);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(DM->ADOTableVihod.fieldByName("id_vhod").asInteger(), 1234) << "Enter takes the first match";
    EXPECT_FALSE(combo->view()->isVisible());
    // No window manager hands the activation and the focus back from the list on the offscreen platform.
    showActive(Form1);
    combo->setFocus();
    // A second Enter leaves the cell, as in any other.
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // Digits no document begins with leave nothing to choose, and the value stays.
    QTest::keyClick(grid, Qt::Key_F2);
    combo = qobject_cast<LookupComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    combo->lineEdit()->clear();
    QTest::keyClicks(combo, "0");
    EXPECT_EQ(combo->count(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(DM->ADOTableVihod.fieldByName("id_vhod").asInteger(), 1234);
}

TEST_F(PagedRegisterTest, TheNumberDropDownMovesByKeysKeepingItsChoiceInSightAndTakesAClickedOne) {
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    DBGrid* grid = Form1->DBGrid4;
    clickCell(grid, 0, columnOf(grid, "Number2_isx"));
    QTest::keyClick(grid, Qt::Key_F2);
    auto* combo = qobject_cast<LookupComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    const QAbstractItemModel* choices = list->model();
    auto row = [&] { return list->currentIndex().row(); };
    auto expectInSight = [&](int expected) {
        EXPECT_EQ(row(), expected);
        QRect shown = list->visualRect(list->currentIndex());
        EXPECT_TRUE(list->viewport()->rect().contains(shown)) << expected;
        EXPECT_EQ(list->indexAt(shown.center()), list->currentIndex()) << expected;
        EXPECT_EQ(choices->data(list->currentIndex()).toString(), QString::number(expected + 1));
    };
    expectInSight(1); // incoming 2, which the outgoing document answers

    const int rowHeight = list->visualRect(list->currentIndex()).height();
    EXPECT_GE(rowHeight, combo->fontMetrics().height());
    const int page = list->viewport()->height() / rowHeight;
    ASSERT_EQ(page, combo->maxVisibleItems()) << "the list is as high as the rows it shows at once";
    const struct {
        Qt::Key key;
        int row;
    } moves[] = {{Qt::Key_Down, 2},
                 {Qt::Key_PageDown, 2 + page},
                 {Qt::Key_End, kDocuments - 1},
                 {Qt::Key_Down, kDocuments - 1},
                 {Qt::Key_PageUp, kDocuments - 1 - page},
                 {Qt::Key_Home, 0},
                 {Qt::Key_Up, 0}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.key);
        QTest::keyClick(list, move.key);
        expectInSight(move.row);
    }

    // The third row in sight, clicked, is the choice taken.
    QTest::keyClick(list, Qt::Key_End);
    const int clicked = row() - 2;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(choices->index(clicked, 0)).center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(DM->ADOTableVihod.fieldByName("id_vhod").asInteger(), clicked + 1);
}

TEST_F(PagedRegisterTest, ANameDropDownNarrowsToTheNamesThatHoldTheTypedText) {
    DBGrid* grid = Form1->DBGrid1;
    int column = columnOf(grid, "Source");
    clickCell(grid, 0, column);
    QTest::keyClick(grid, Qt::Key_F2);
    auto* combo = qobject_cast<LookupComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    typeIntoFocus(QStringLiteral("адм"));
    ASSERT_EQ(combo->count(), 1) << "without regard to case, anywhere in the name";
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Администрация"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(DM->ADOTableVhod.fieldByName("id_source").asInteger(), 2);
}

TEST_F(PagedRegisterTest, CtrlEndAndTheScrollBarReachTheLastDocument) {
    DBGrid* grid = Form1->DBGrid1;
    Dataset& vhod = DM->ADOTableVhod;
    // Without the change log a reopen starts from the first page again.
    vhod.setChangeFeed(nullptr);
    vhod.close();
    vhod.open();
    ASSERT_TRUE(vhod.hasUnreadRows()) << "the register opened on its first page";
    clickCell(grid, 0, columnOf(grid, "tema"));
    RecordingConnection recording(*DM->ADOConnection1.connection());
    vhod.setConnection(&recording);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    grid->viewport()->grab(); // the last screen painted
    vhod.setConnection(DM->ADOConnection1.connection());
    EXPECT_EQ(vhod.currentIndex(), kDocuments - 1);
    EXPECT_EQ(grid->currentIndex().row(), kDocuments - 1);
    EXPECT_EQ(cellText(grid, kDocuments - 1, columnOf(grid, "number")), QString::number(kDocuments));
    EXPECT_EQ(cellText(grid, kDocuments - 10, columnOf(grid, "tema")),
              QStringLiteral("Документ %1").arg(kDocuments - kSeededDocuments - 9));
    EXPECT_EQ(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
    EXPECT_TRUE(vhod.hasUnreadRows()) << "the rows before the last screen are left for later";
    for (const std::string& sql : recording.statements()) {
        EXPECT_TRUE(sql.find("LIMIT") != std::string::npos || sql.find("BETWEEN") != std::string::npos)
            << "the last page alone, not every row before it: " << sql;
    }
    // The rows before it come in as they are needed, and the last row stays current.
    vhod.readAllRows();
    EXPECT_EQ(vhod.currentIndex(), kDocuments - 1);
    EXPECT_EQ(grid->currentIndex().row(), kDocuments - 1);
    EXPECT_EQ(cellText(grid, kDocuments / 2, columnOf(grid, "number")), QString::number(kDocuments / 2 + 1));

    // The scroll bar dragged to its end over a register opened anew: the last rows fill in from the event loop.
    vhod.close();
    vhod.open();
    ASSERT_TRUE(vhod.hasUnreadRows());
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QTest::qWait(50);
    EXPECT_FALSE(vhod.hasUnreadRows());
    EXPECT_EQ(grid->model()->index(kDocuments - 1, columnOf(grid, "number")).data().toString(),
              QString::number(kDocuments));
    EXPECT_EQ(vhod.currentIndex(), 0) << "scrolling moves no row";
}

TEST_F(PagedRegisterTest, AReadThatTakesLongShowsItsProgressAndTheWindowGoesOn) {
    Dataset& vhod = DM->ADOTableVhod;
    vhod.setChangeFeed(nullptr);
    RecordingConnection slow(*DM->ADOConnection1.connection());
    vhod.setConnection(&slow);
    vhod.close();
    vhod.open();
    ASSERT_TRUE(vhod.hasUnreadRows());
    // Over a slow network every row takes its time: the rest of the register takes seconds.
    slow.setRowDelay(std::chrono::microseconds(20));
    bool progressShown = false;
    int ticksDuringRead = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
                progressShown = true;
        ++ticksDuringRead;
    });
    watcher.start(100);
    // A row halfway needs every row before it.
    vhod.moveTo(kDocuments / 2);
    watcher.stop();
    slow.setRowDelay(std::chrono::microseconds(0));
    EXPECT_TRUE(progressShown) << "after half a second the window shows how the read goes";
    EXPECT_GE(ticksDuringRead, 3) << "the event loop ran during the read";
    EXPECT_EQ(vhod.currentIndex(), kDocuments / 2);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget)) {
            EXPECT_FALSE(dialog->isVisible()) << "gone once the read ended";
        }
    }
    vhod.setConnection(DM->ADOConnection1.connection());
}

} // namespace
} // namespace docreg::test
