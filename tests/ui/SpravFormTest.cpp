// The reference lists window: its layout, its modal showing from the main menu, and how what is entered
// there reaches the registers and the executor lists.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/FormFont.h"
#include "ui/LookupComboBox.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace docreg::test {
namespace {

// Works the reference lists window as a clerk does and follows the entries into the database, the
// registers and the executor lists. SetUp starts the program for each test. inReferenceWindow
// queues the test's steps and then triggers the menu action, which blocks until the modal window
// closes, so the steps run while the window is up and the code after the call sees the main window
// again. The window and DM's datasets outlive a showing, so the chosen tab and an unsaved edit are
// still there at the next one.
class SpravFormTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
    }

    /// Opens the window through "Справочники", runs `work` in it while it is modal, and closes it by "Выход".
    void inReferenceWindow(const std::function<void()>& work) {
        // Tells a window that opened and was worked in from a menu action that returned with the
        // steps never run; the checks inside the steps could not report that themselves.
        bool ran = false;
        // Must be queued before the trigger below, which blocks. The captures by reference hold
        // because the modal loop runs this body before trigger() returns and the locals go away.
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(SpravForm));
            EXPECT_TRUE(SpravForm->isModal());
            // A failed ASSERT inside work returns from work alone, so the click on Button1 below
            // still comes and the modal loop ends instead of hanging the test.
            work();
            ran = true;
            QTest::mouseClick(SpravForm->Button1, Qt::LeftButton);
        });
        Form1->N3->trigger();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(SpravForm->isVisible());
        // No window manager hands the activation back on the offscreen platform.
        showActive(Form1);
    }

    /// Adds a row through the grid as a user does: Insert, type the name, save with the navigator.
    void addRow(DBGrid* grid, DBNavigator* navigator, const QString& name) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Insert);
        // The row is taken from the grid after Insert has made the new one current, so the helper
        // needs no knowledge of where the dataset puts it.
        typeIntoCell(grid, grid->currentIndex().row(), 0, name);
        QTest::mouseClick(navigator->button(DBNavigator::Post), Qt::LeftButton);
    }

    /// The names a lookup cell's drop-down offers.
    QStringList offeredNames(DBGrid* grid, const std::string& field) {
        clickCell(grid, 0, columnOf(grid, field));
        QTest::keyClick(grid, Qt::Key_F2);
        // The editor is reached through the focus, and the cast checks its kind as well: a plain
        // line edit or no focus at all gives null.
        auto* combo = qobject_cast<LookupComboBox*>(QApplication::focusWidget());
        // ASSERT macros need a function returning void, hence the failure and return by hand. The
        // empty list then fails the caller's comparison too.
        if (!combo) {
            ADD_FAILURE() << "no drop-down opened";
            return {};
        }
        QStringList names;
        for (int i = 0; i < combo->count(); ++i)
            names << combo->itemText(i);
        // Escape rather than Return, so that looking at the names does not commit a choice to the
        // document.
        QTest::keyClick(combo, Qt::Key_Escape);
        return names;
    }
};

TEST_F(SpravFormTest, HasItsCaptionSizeTabsGridsAndNavigators) {
    EXPECT_EQ(SpravForm->windowTitle(), QStringLiteral("Справочники"));
    EXPECT_EQ(SpravForm->size(), QSize(611, 418));
    EXPECT_EQ(SpravForm->minimumSize(), SpravForm->maximumSize());
    EXPECT_FALSE(SpravForm->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(SpravForm->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(SpravForm->font(), formFont());
    EXPECT_EQ(SpravForm->PageControl1->geometry(), QRect(0, 0, 611, 369));
    // Centred in the window: (611 - 75) / 2 = 268.
    EXPECT_EQ(SpravForm->Button1->geometry(), QRect(268, 384, 75, 25));
    EXPECT_EQ(SpravForm->Button1->text(), QStringLiteral("В&ыход"));

    struct Tab {
        QWidget* sheet;
        QString caption;
        DBGrid* grid;
        DBNavigator* navigator;
        Dataset* dataset;
        std::string field;
        QString title;
    };
    // The rows must stand in tab order, because the loop uses the index both for this table and
    // for widget(i) and tabText(i).
    const Tab tabs[] = {
        {SpravForm->TabSheet1, "Типы носителей", SpravForm->DBGrid1, SpravForm->DBNavigator1, &DM->ADOTableNosit,
         "name", "Название типа носителя"},
        {SpravForm->TabSheet2, "Типы документов", SpravForm->DBGrid2, SpravForm->DBNavigator2, &DM->ADOTableTypeDoc,
         "name", "Название типа документа"},
        {SpravForm->TabSheet3, "Отправители", SpravForm->DBGrid3, SpravForm->DBNavigator3, &DM->ADOTableSource, "name",
         "Имя отправителя"},
        {SpravForm->TabSheet4, "Местонахождение оригинала", SpravForm->DBGrid4, SpravForm->DBNavigator4,
         &DM->ADOTablePlace, "name", "Местонахождение оригинала документа"},
        {SpravForm->TabSheet5, "Исполнители", SpravForm->DBGrid5, SpravForm->DBNavigator5, &DM->ADOTableMakers, "FIO",
         "ФИО исполнителя"},
    };
    // Stops the test on a wrong count, as the loop below asks for pages 0 to 4.
    ASSERT_EQ(SpravForm->PageControl1->count(), 5);
    EXPECT_EQ(SpravForm->PageControl1->currentIndex(), 0);
    for (int i = 0; i < 5; ++i) {
        const Tab& tab = tabs[i];
        SCOPED_TRACE(tab.caption.toStdString());
        EXPECT_EQ(SpravForm->PageControl1->widget(i), tab.sheet);
        EXPECT_EQ(SpravForm->PageControl1->tabText(i), tab.caption);
        EXPECT_EQ(tab.grid->geometry(), QRect(9, 8, 585, 273));
        // Centred under the grid to within a pixel: 182 + 240 / 2 = 302 against 9 + 585 / 2 =
        // 301.5.
        EXPECT_EQ(tab.navigator->geometry(), QRect(182, 296, 240, 25));
        EXPECT_EQ(tab.grid->dataset(), tab.dataset);
        EXPECT_EQ(tab.navigator->dataset(), tab.dataset);
        // Must stop the test on failure, since the next line takes columns()[0].
        ASSERT_EQ(tab.grid->model()->columnCount(), 1) << "the key column is not shown";
        EXPECT_EQ(tab.grid->datasetModel()->columns()[0].fieldName, tab.field);
        EXPECT_EQ(tab.grid->model()->headerData(0, Qt::Horizontal).toString(), tab.title);
        EXPECT_EQ(tab.grid->columnWidth(0), 550);
        EXPECT_FALSE(tab.grid->rowSelect()) << "edited in place";
    }
    EXPECT_EQ(cellText(SpravForm->DBGrid5, 1, 0), QStringLiteral("Петрова А. С."));
}

TEST_F(SpravFormTest, OpensModallyFromTheMenuAndReopensOnTheTabLastUsed) {
    // The window starts on tab 0, so ending on tab 3 makes a reset at the second showing visible.
    inReferenceWindow([] { SpravForm->PageControl1->setCurrentIndex(3); });
    inReferenceWindow([] { EXPECT_EQ(SpravForm->PageControl1->currentIndex(), 3); });
    EXPECT_TRUE(Form1->isVisible());
}

TEST_F(SpravFormTest, ASenderAddedHereIsOfferedAtOnceByBothRegisters) {
    inReferenceWindow([this] {
        SpravForm->PageControl1->setCurrentWidget(SpravForm->TabSheet3);
        addRow(SpravForm->DBGrid3, SpravForm->DBNavigator3, QStringLiteral("ЗАО «Новый»"));
    });
    // Checked before the lists, so that a save that never happened is told apart from a list that
    // was not refreshed.
    EXPECT_EQ(databaseInteger("SELECT COUNT(*) FROM source WHERE name = 'ЗАО «Новый»'"), 1);
    // The comparison covers order too: the two seeded senders first, the new one last.
    QStringList expected = {"ООО «Вектор»", "Администрация", "ЗАО «Новый»"};
    EXPECT_EQ(offeredNames(Form1->DBGrid1, "Source"), expected);
    // The second register lies on the other sheet, which has to be current before its cells can be
    // clicked.
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    EXPECT_EQ(offeredNames(Form1->DBGrid4, "Source"), expected);
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(SpravFormTest, AnExecutorAddedHereShowsAtOnceInBothExecutorLists) {
    inReferenceWindow([this] {
        SpravForm->PageControl1->setCurrentWidget(SpravForm->TabSheet5);
        addRow(SpravForm->DBGrid5, SpravForm->DBNavigator5, QStringLiteral("Кузнецова Е. Н."));
    });
    for (DBGrid* list : {Form1->DBGrid2, Form1->DBGrid5}) {
        ASSERT_EQ(list->model()->rowCount(), kSeededExecutors + 1) << list->objectName().toStdString();
        // Rows count from 0, so with n seeded executors in rows 0 to n - 1 the added one is row n.
        EXPECT_EQ(cellText(list, kSeededExecutors, 0), QStringLiteral("Кузнецова Е. Н."));
    }
}

TEST_F(SpravFormTest, ARenamedMediumTypeShowsInTheRegistersAfterTheirNextReopen) {
    inReferenceWindow([] { typeIntoCell(SpravForm->DBGrid1, 0, 0, QStringLiteral("Бумага А4")); });
    EXPECT_EQ(DM->ADOTableNosit.state(), DatasetState::Edit) << "closing the window saves nothing itself";
    // The pending edit lives in DM's dataset, not in the window, so Post in a second showing
    // stores the name typed in the first.
    inReferenceWindow([] { QTest::mouseClick(SpravForm->DBNavigator1->button(DBNavigator::Post), Qt::LeftButton); });
    EXPECT_EQ(databaseText("SELECT name FROM nosit WHERE number = 1"), "Бумага А4");

    // Saving a document reopens the register.
    typeIntoCell(Form1->DBGrid1, 1, columnOf(Form1->DBGrid1, "tema"), QStringLiteral("Второй, сохранён"));
    // No Post is pressed here: leaving row 1 for row 2 is what saves the edited document.
    clickCell(Form1->DBGrid1, 2, 0);
    // Row 0 was not edited, so the new name can only have come with the reopened register.
    EXPECT_EQ(cellText(Form1->DBGrid1, 0, columnOf(Form1->DBGrid1, "TypeNosit")), QStringLiteral("Бумага А4"));
}

TEST_F(SpravFormTest, ASenderInUseStaysWithTheErrorBoxSayingHowManyDocumentsUseItAnUnusedOneGoes) {
    inReferenceWindow([this] {
        SpravForm->PageControl1->setCurrentWidget(SpravForm->TabSheet3);
        DBGrid* senders = SpravForm->DBGrid3;
        clickCell(senders, 0, 0);
        // The answer has to be waiting before the key press, because the question comes up while
        // keyClick is still running.
        boxes.answerNext(QMessageBox::Ok);
        QTest::keyClick(senders, Qt::Key_Delete, Qt::ControlModifier);
        boxes.answerNext(QMessageBox::Ok);
        QTest::mouseClick(SpravForm->DBNavigator3->button(DBNavigator::Delete), Qt::LeftButton);
        // Both refused deletions must leave the sender in its row, not just bring up the error.
        EXPECT_EQ(cellText(senders, 0, 0), QStringLiteral("ООО «Вектор»"));

        addRow(senders, SpravForm->DBNavigator3, QStringLiteral("ЗАО «Новый»"));
        // The added row is the last one, and no document refers to it yet, so this deletion can go
        // through.
        clickCell(senders, senders->model()->rowCount() - 1, 0);
        boxes.answerNext(QMessageBox::Ok);
        QTest::keyClick(senders, Qt::Key_Delete, Qt::ControlModifier);
    });
    // One question for each of the three attempts: the refusal of a sender in use comes after the
    // clerk has confirmed.
    EXPECT_EQ(boxes.questionCount(), 3);
    const QString refusal = QStringLiteral("Запись «ООО «Вектор»» нельзя удалить: она указана в 2 документах. Сначала "
                                           "выберите в этих документах другое значение или удалите их.");
    EXPECT_EQ(boxes.errors(), (std::vector<QString>{refusal, refusal})) << "Ctrl+Delete and the navigator alike";
    EXPECT_EQ(databaseRowCount("source"), 2) << "the new one went";
    // The total alone, 2 + 1 - 1 = 2, would also come out if the wrong sender had gone, so the one
    // in use is looked up by its key.
    EXPECT_EQ(databaseInteger("SELECT COUNT(*) FROM source WHERE number = 1"), 1);
    EXPECT_EQ(cellText(Form1->DBGrid1, 0, columnOf(Form1->DBGrid1, "Source")), QStringLiteral("ООО «Вектор»"));
}

TEST_F(SpravFormTest, AfterThePlusButtonTypingFillsTheNewRowsFirstCell) {
    struct Case {
        QWidget* sheet;
        DBNavigator* navigator;
        const char* table;
        const char* column;
        QString typed;
    };
    const Case cases[] = {
        {SpravForm->TabSheet1, SpravForm->DBNavigator1, "nosit", "name", QStringLiteral("Курьер")},
        {SpravForm->TabSheet5, SpravForm->DBNavigator5, "makers", "FIO", QStringLiteral("Сидорова Е. В.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Taken anew for each case, as the tables need not hold the same number of rows.
        const int64_t before = databaseRowCount(c.table);
        inReferenceWindow([&] {
            // The clerk picks the tab and clicks "+", not the grid.
            SpravForm->PageControl1->setCurrentWidget(c.sheet);
            QTest::mouseClick(c.navigator->button(DBNavigator::Insert), Qt::LeftButton);
            // The keys go to whatever has the focus, so this works only if the click on "+" has
            // moved the focus to the new row.
            typeIntoFocus(c.typed);
            // By now the focus is in the cell's editor, and Return ends the typing there before
            // Post saves the row.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::mouseClick(c.navigator->button(DBNavigator::Post), Qt::LeftButton);
        });
        EXPECT_EQ(databaseRowCount(c.table), before + 1);
        // The text is spliced into the SQL as it stands, so a case's name must hold no apostrophe.
        EXPECT_EQ(databaseInteger("SELECT COUNT(*) FROM " + std::string(c.table) + " WHERE " + c.column + " = '" +
                                  c.typed.toStdString() + "'"),
                  1);
        // A blank row saved beside the typed one, or typing that landed in another row, would show
        // up here.
        EXPECT_EQ(databaseInteger("SELECT COUNT(*) FROM " + std::string(c.table) + " WHERE " + c.column +
                                  " IS NULL OR " + c.column + " = ''"),
                  0)
            << "no empty entry";
    }
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(SpravFormTest, ANewSenderClickedAndTypedIntoAtOnceAfterItsSaveIsRenamedNotAnotherOne) {
    inReferenceWindow([&] {
        SpravForm->PageControl1->setCurrentWidget(SpravForm->TabSheet3);
        DBGrid* grid = SpravForm->DBGrid3;
        DBNavigator* navigator = SpravForm->DBNavigator3;
        QTest::mouseClick(navigator->button(DBNavigator::Insert), Qt::LeftButton);
        typeIntoFocus(QStringLiteral("Новый отправитель"));
        QTest::mouseClick(navigator->button(DBNavigator::Post), Qt::LeftButton);
        // The saved row is current and last; the clerk clicks it and types at once. «А» would find
        // «Администрация» by the view's search by first letters.
        int row = grid->currentIndex().row();
        // The click lands on a cell that is already current, the case in which typing must open
        // the editor with the first letter and not start a search.
        clickCell(grid, row, 0);
        typeIntoFocus(QStringLiteral("Автобаза"));
        QTest::mouseClick(navigator->button(DBNavigator::Post), Qt::LeftButton);
    });
    // This is the row a search for the first letter would have reached; it is looked up by key to
    // show the typing did not rename it.
    EXPECT_EQ(databaseText("SELECT name FROM source WHERE number = 2"), "Администрация");
    EXPECT_EQ(databaseInteger("SELECT COUNT(*) FROM source WHERE name = 'Автобаза'"), 1);
    // Two seeded senders and the renamed new one make 3; a second insert would make 4.
    EXPECT_EQ(databaseRowCount("source"), 3);
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(SpravFormTest, CtrlDeleteWithTheNameOfASenderInUseOpenAsksAndLeavesTheNameAsItWas) {
    inReferenceWindow([this] {
        SpravForm->PageControl1->setCurrentWidget(SpravForm->TabSheet3);
        DBGrid* senders = SpravForm->DBGrid3;
        senders->setFocus();
        // F2 opens the current cell and no row is clicked first, so the sender in use must already
        // be the current one.
        ASSERT_EQ(senders->currentIndex().row(), 0);
        QTest::keyClick(senders, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // At the start of the text, a line edit handling Ctrl+Delete itself would remove the first
        // word, so a key kept by the editor would show as a damaged name.
        editor->setCursorPosition(0);
        boxes.answerNext(QMessageBox::Ok);
        QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(boxes.questionCount(), 1) << "Ctrl+Delete asks, as in the grid";
        ASSERT_EQ(boxes.errors().size(), 1u) << "and the sender in use stays";
        EXPECT_THAT(boxes.errors()[0].toStdString(), ::testing::HasSubstr("нельзя удалить"));
        // Leaving the row would commit whatever the editor had changed, so the name is compared
        // only after this click.
        clickCell(senders, 1, 0);
        EXPECT_EQ(cellText(senders, 0, 0), QStringLiteral("ООО «Вектор»"));
    });
    EXPECT_EQ(databaseText("SELECT name FROM source WHERE number = 1"), "ООО «Вектор»");
    EXPECT_EQ(cellText(Form1->DBGrid1, 0, columnOf(Form1->DBGrid1, "Source")), QStringLiteral("ООО «Вектор»"));
}

} // namespace
} // namespace docreg::test
