// The documents, assignment and executor grids driven by keys and mouse over the running program.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/LookupComboBox.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <set>

namespace docreg::test {
namespace {

// Drives the grids with key presses and clicks, then checks the cell shown, the state of the
// dataset and the row in the database, which change at different moments: an edit is in the grid
// at once but in the database only after the row is posted. Most tests share a started program
// with the focus already in the documents grid, since keys such as Insert act on the current row.
// Later fixtures add a register of 300 documents and a second desk, to watch scrolling and which
// rows are painted again. The last test builds its own program for each locale.
class DBGridTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        grid = Form1->DBGrid1;
        grid->setFocus();
    }

    Dataset& vhod() { return DM->ADOTableVhod; }

    DBGrid* grid = nullptr;
};

TEST_F(DBGridTest, InsertedDocumentGetsItsNumberOncePostedAndTheFirstRowBecomesCurrent) {
    clickCell(grid, 1, columnOf(grid, "tema"));
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(vhod().state(), DatasetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), kSeededDocuments + 1);
    EXPECT_EQ(grid->currentIndex().row(), 1) << "the new row is inserted at the current one";
    // The number is given when the row is stored, so the cell stays empty until the post.
    EXPECT_EQ(cellText(grid, 1, columnOf(grid, "number")), QString());

    typeIntoCell(grid, 1, columnOf(grid, "tema"), QStringLiteral("Новый"));
    // Down leaves the new row, and leaving a changed row posts it.
    QTest::keyClick(grid, Qt::Key_Down);

    EXPECT_EQ(vhod().state(), DatasetState::Browse);
    EXPECT_EQ(databaseRowCount("vhod"), kSeededDocuments + 1);
    int64_t number = databaseInteger("SELECT number FROM vhod WHERE tema = 'Новый'");
    EXPECT_EQ(number, kSeededDocuments + 1);
    ASSERT_EQ(grid->model()->rowCount(), kSeededDocuments + 1);
    // Rows count from 0, so index kSeededDocuments is the last of kSeededDocuments + 1 rows: the
    // reopened register shows the new document at the end, no longer at row 1 where it was typed.
    EXPECT_EQ(cellText(grid, kSeededDocuments, columnOf(grid, "number")), QString::number(number));
    EXPECT_EQ(cellText(grid, kSeededDocuments, columnOf(grid, "tema")), QStringLiteral("Новый"));
    EXPECT_EQ(vhod().currentIndex(), 0);
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(DBGridTest, NewRowLeftUnchangedIsDroppedWhenTheFocusLeavesTheGrid) {
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(vhod().state(), DatasetState::Insert);
    // Edit1 lies outside the grid, so the focus really leaves it. With nothing typed the row must
    // be cancelled, and the two counts below rule out an empty document being stored.
    Form1->Edit1->setFocus();
    EXPECT_EQ(vhod().state(), DatasetState::Browse);
    EXPECT_EQ(grid->model()->rowCount(), kSeededDocuments);
    EXPECT_EQ(databaseRowCount("vhod"), kSeededDocuments);
}

TEST_F(DBGridTest, NewRowKeepsItsPlaceWhileItsOwnEditorHasTheFocus) {
    QTest::keyClick(grid, Qt::Key_Insert);
    QTest::keyClick(grid, Qt::Key_F2);
    // The cell editor is a child of the grid, and opening it takes the focus from the grid itself.
    // That must not count as leaving, or every new row would vanish as soon as its first cell was
    // opened.
    EXPECT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(vhod().state(), DatasetState::Insert);
}

TEST_F(DBGridTest, EditedCellIsSavedByMovingToAnotherRow) {
    typeIntoCell(grid, 2, columnOf(grid, "tema"), QStringLiteral("Третий, исправлен"));
    EXPECT_EQ(vhod().state(), DatasetState::Edit);
    // Closing the cell editor changes only the dataset's row; the database still has the old
    // subject until the row is left.
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 3"), "Третий");

    clickCell(grid, 0, columnOf(grid, "tema"));
    EXPECT_EQ(vhod().state(), DatasetState::Browse);
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 3"), "Третий, исправлен");
}

TEST_F(DBGridTest, MovingOffASavedRowOfAReferenceListGoesToTheRowClicked) {
    // Unlike a register, a reference list is not reopened by a save, so the click decides the current row.
    struct Case {
        const char* name;
        bool insert; ///< a new row at the top instead of an edit of the first row
        const char* typed;
        // Index at the moment of the click, with a new row counted. In the second case the list is
        // then new row, "Бумага А4", "Факс", so "Факс" is at 2; after the save the new row moves
        // to the end and "Факс" is at 1.
        int rowClicked;
        int64_t rowsAfter; ///< the cases run one after another on the same list
    };
    const Case cases[] = {
        {"edited row saved", false, "Бумага А4", 1, 2},
        {"new row saved, shown last", true, "Телеграмма", 2, 3},
        {"new row left unchanged, dropped", true, nullptr, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh grid on the program's own dataset, so the rows stored by one case
        // are there for the next.
        DBGrid list;
        list.setColumns({{"name", QStringLiteral("Носитель")}});
        list.setDataSource(&DM->DataSourceNosit);
        showActive(&list);
        Dataset& nosit = DM->ADOTableNosit;
        // Insert places the new row at the current one, so the dataset must stand on its first row
        // for the new row to be row 0.
        nosit.first();
        if (c.insert)
            QTest::keyClick(&list, Qt::Key_Insert);
        if (c.typed)
            typeIntoCell(&list, 0, 0, QString::fromUtf8(c.typed));
        clickCell(&list, c.rowClicked, 0);

        EXPECT_TRUE(boxes.errors().empty());
        EXPECT_EQ(nosit.state(), DatasetState::Browse);
        EXPECT_EQ(databaseRowCount("nosit"), c.rowsAfter);
        EXPECT_EQ(nosit.fieldByName("name").asString(), "Факс") << "the row clicked is current";
        // Saving or dropping a new row shifts the others, so the grid's row and the dataset's are
        // compared after the shift.
        EXPECT_EQ(list.currentIndex().row(), nosit.currentIndex());
        if (c.typed) {
            // A count of 1 rules out both a lost save and a row saved twice.
            EXPECT_EQ(databaseInteger(std::string("SELECT count(*) FROM nosit WHERE name = '") + c.typed + "'"), 1);
        }
    }
}

TEST_F(DBGridTest, TypingOnACellReplacesItsValueAndPutsTheRowIntoEdit) {
    clickCell(grid, 1, columnOf(grid, "tema"));
    // The key that opens the editor also counts as text: "a" replaces "Второй", and "bc" then
    // makes it "abc".
    QTest::keyClick(grid, 'a');
    EXPECT_EQ(vhod().state(), DatasetState::Edit) << "from the first keystroke";
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "typing opens the editor";
    typeText(editor, QStringLiteral("bc"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex().column(), columnOf(grid, "tema") + 1) << "Tab moves to the next cell";
    EXPECT_EQ(cellText(grid, 1, columnOf(grid, "tema")), QStringLiteral("abc"));
    // Tab leaves the next cell open for editing, so this Escape closes that editor and not the
    // edit of the row. Up then leaves the row and saves "abc".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 2"), "abc");
}

TEST_F(DBGridTest, TextCellEditorIsLimitedToTheFieldSizeAndNumberCannotBeEdited) {
    int number = columnOf(grid, "number");
    // The model's flag and the grid's behaviour are checked separately: the cell must not be
    // editable, and F2 on it must open nothing.
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, number)) & Qt::ItemIsEditable);
    clickCell(grid, 0, number);
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget(), grid) << "no editor opens on the number";

    clickCell(grid, 0, columnOf(grid, "tema"));
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // The same limit of 50 as in the subject box, so neither way of typing can exceed the field.
    EXPECT_EQ(editor->maxLength(), 50);
}

TEST_F(DBGridTest, LookupDropDownOffersTheReferenceNamesAndStoresTheChosenKey) {
    int source = columnOf(grid, "Source");
    EXPECT_EQ(cellText(grid, 0, source), QStringLiteral("ООО «Вектор»"));
    clickCell(grid, 0, source);
    QTest::keyClick(grid, Qt::Key_F2);
    auto* combo = qobject_cast<LookupComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr) << "a lookup cell edits with a drop-down";
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("ООО «Вектор»"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Администрация"));
    // The drop-down has to open on the name that belongs to the stored key, here the first, or
    // Down would choose the wrong entry.
    EXPECT_EQ(combo->currentIndex(), 0);

    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(vhod().state(), DatasetState::Edit) << "the choice is written as soon as it is made";
    // The row stores the key, 2, while the cell shows the name found through it; both must change
    // together.
    EXPECT_EQ(vhod().fieldByName("id_source").asInteger(), 2);
    EXPECT_EQ(cellText(grid, 0, source), QStringLiteral("Администрация"));

    QTest::keyClick(combo, Qt::Key_Return);
    // Return may be handled through a queued call, so pending events are run before the click on
    // another row saves this one.
    QCoreApplication::processEvents();
    clickCell(grid, 1, source);
    EXPECT_EQ(databaseInteger("SELECT id_source FROM vhod WHERE number = 1"), 2);
}

TEST_F(DBGridTest, CtrlDeleteAsksAndDeletesOnlyOnOk) {
    // Every seeded executor has assignments; one without can go.
    insertRow(*seat, "makers", "FIO", {Value::text("Новиков Н. Н.")});
    // The executor was added over another connection, so the program's dataset must be read again
    // before the list can show it.
    DM->ADOTableMakers.refresh();
    struct Case {
        const char* name;
        DBGrid* (*grid)();
        const char* table;
        // Rows count from 0, so kSeededExecutors is the row after the seeded ones: the executor
        // just added.
        int row;
    };
    const Case cases[] = {
        {"assignment grid", [] { return Form1->DBGrid3; }, "VhodMakers", 0},
        {"executor list", [] { return Form1->DBGrid2; }, "makers", kSeededExecutors},
        {"documents grid", [] { return Form1->DBGrid1; }, "vhod", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DBGrid* target = c.grid();
        const int64_t stored = databaseRowCount(c.table);
        const int shown = target->model()->rowCount();
        ASSERT_GT(shown, 1);
        clickCell(target, c.row, 0);
        // Forgets the boxes of the previous case, so that the counts below start from 0 each time.
        boxes.clear();

        // The answer has to be queued before the key press, because the question is raised and
        // answered inside it.
        boxes.answerNext(QMessageBox::Cancel);
        QTest::keyClick(target, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(boxes.questionCount(), 1);
        EXPECT_EQ(boxes.boxes()[0].text,
                  QStringLiteral("Delete record?\nУдалить эту запись? Нажмите «OK», чтобы удалить её, или «Отмена», "
                                 "чтобы оставить."));
        EXPECT_EQ(boxes.boxes()[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(databaseRowCount(c.table), stored);
        EXPECT_EQ(target->model()->rowCount(), shown);

        boxes.answerNext(QMessageBox::Ok);
        QTest::keyClick(target, Qt::Key_Delete, Qt::ControlModifier);
        // The count runs on from the cancelled attempt: one question for Cancel and one for OK.
        EXPECT_EQ(boxes.questionCount(), 2);
        EXPECT_EQ(databaseRowCount(c.table), stored - 1);
        EXPECT_EQ(target->model()->rowCount(), shown - 1);
        EXPECT_TRUE(boxes.errors().empty());
    }
}

TEST_F(DBGridTest, DeletingAnAssignmentLeavesTheDocumentsCompletionFlag) {
    clickCell(Form1->DBGrid3, 0, 0); // the open assignment of document 1
    boxes.answerNext(QMessageBox::Ok);
    QTest::keyClick(Form1->DBGrid3, Qt::Key_Delete, Qt::ControlModifier);
    // Document 1 starts with one open and one done assignment. Deleting the open one leaves only
    // the done one, yet the document's IsDo stays 0: a deletion does not work the flag out again.
    EXPECT_EQ(databaseInteger("SELECT COUNT(*) FROM VhodMakers WHERE id_vhod = 1"), 1);
    EXPECT_EQ(databaseInteger("SELECT IsDo FROM vhod WHERE number = 1"), 0);
}

TEST_F(DBGridTest, AnInvalidDateStaysInItsEditorNamingItsColumnAndTheRowWaitsUntilItIsCorrected) {
    // The message shows today's date as its example of the format, so the expected text is built
    // with the same locale.
    const QString today = QLocale().toString(QDate::currentDate(), QLocale().dateFormat(QLocale::ShortFormat));
    int date = columnOf(grid, "date_control");
    // Two kinds of bad input: text that is no date at all, and a well-formed date that does not
    // exist, since February 2026 has 28 days.
    for (const char* typed : {"abc", "31.02.2026"}) {
        SCOPED_TRACE(typed);
        boxes.clear();
        const QString text = QString::fromUtf8(typed);
        typeIntoCell(grid, 0, date, text);
        ASSERT_EQ(boxes.errors().size(), 1u);
        EXPECT_EQ(boxes.errors()[0], QStringLiteral("«%1» — не дата. Исправьте значение в столбце «Дата контроля»: "
                                                    "дата вводится как %2.")
                                         .arg(text, today));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the editor stays open, with the focus";
        EXPECT_TRUE(grid->isAncestorOf(editor));
        EXPECT_EQ(editor->text(), text) << "the typed text is kept to be corrected";

        // Moving to another row is refused while the text stands.
        clickCell(grid, 1, 0);
        // Events are run first so that a row change or an editor closing with a delay would be
        // caught by the checks below.
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.errors().size(), 2u);
        EXPECT_EQ(grid->currentIndex().row(), 0);
        EXPECT_FALSE(grid->selectionModel()->rowIntersectsSelection(1, {})) << "the click selected nothing";
        // The dataset must have stayed on the row as well, not just the highlight in the grid.
        EXPECT_EQ(vhod().fieldByName("number").asInteger(), kMixed);
        EXPECT_EQ(editor->text(), text);
        EXPECT_EQ(databaseText("SELECT date_control FROM vhod WHERE number = 1"), "2026-03-05");
        // Escape gives the text up.
        QTest::keyClick(editor, Qt::Key_Escape);
        // The first Escape closed the editor; this one goes to the grid and cancels the row, so
        // the next text starts from the stored date.
        QTest::keyClick(grid, Qt::Key_Escape);
    }

    boxes.clear();
    typeIntoCell(grid, 0, date, QStringLiteral("31.02.2026"));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Selects the rejected text, which is still in the editor, so that the correction replaces it.
    editor->selectAll();
    typeText(editor, QStringLiteral("28.02.2026"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    clickCell(grid, 1, 0);
    // The one error is that of the first, bad text; neither the correction nor the move off the
    // row may add another.
    EXPECT_EQ(boxes.errors().size(), 1u) << "the correction went through";
    EXPECT_EQ(databaseText("SELECT date_control FROM vhod WHERE number = 1"), "2026-02-28");
}

TEST_F(DBGridTest, AnInvalidDateOutlastsTheErrorBoxTakingTheFocusFromItsEditor) {
    // With the boxes really shown, the editor loses the focus to another window. Losing the focus
    // normally commits and closes a cell editor in Qt, so the rejected text has to outlast that as
    // well.
    boxes.showBoxes();
    typeIntoCell(grid, 0, columnOf(grid, "date_control"), QStringLiteral("31.02.2026"));
    ASSERT_EQ(boxes.errors().size(), 1u);
    // No window manager hands the activation back on the offscreen platform.
    showActive(Form1);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the editor is still open";
    EXPECT_EQ(editor->text(), QStringLiteral("31.02.2026"));

    clickCell(grid, 1, 0);
    EXPECT_EQ(boxes.errors().size(), 2u);
    // The click raised a second box, which took the activation again, so it is handed back before
    // the focus is examined.
    showActive(Form1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(vhod().currentIndex(), 0);
    // The focused widget is looked up again, because the pointer from before the second box need
    // not be the editor open now.
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("31.02.2026"));
}

TEST_F(DBGridTest, ANewRowWithAnInvalidDateIsNotSaved) {
    const int64_t documents = databaseRowCount("vhod");
    QTest::keyClick(grid, Qt::Key_Insert);
    int row = grid->currentIndex().row();
    // A subject makes the row a changed one. Left unchanged it would simply be dropped, and the
    // test would say nothing about the date.
    typeIntoCell(grid, row, columnOf(grid, "tema"), QStringLiteral("Новый"));
    typeIntoCell(grid, row, columnOf(grid, "date_control"), QStringLiteral("31.02.2026"));
    ASSERT_EQ(boxes.errors().size(), 1u);
    // Picks a row other than the new one: row 1 if the new row is at the top, otherwise row 0.
    clickCell(grid, row == 0 ? 1 : 0, 0);
    // The second way of leaving the row: after the click on another row, the focus moves out of
    // the grid altogether.
    Form1->DBEdit2->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(vhod().state(), DatasetState::Insert) << "the new row waits for its date";
    EXPECT_EQ(databaseRowCount("vhod"), documents);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the focus is back in the date's editor";
    EXPECT_EQ(editor->text(), QStringLiteral("31.02.2026"));
}

TEST_F(DBGridTest, CtrlDeleteWithAnEditorOpenAsksAndDeletesTheRowWritingNothingOfTheEditor) {
    int subject = columnOf(grid, "tema");
    // Opens the subject of row 1 and types into it without committing. It may return null: gtest's
    // ASSERT macros cannot be used in a function that returns a value, so each caller asserts on
    // the result.
    auto openEditorWith = [&](const QString& text) {
        clickCell(grid, 1, subject);
        QTest::keyClick(grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        EXPECT_NE(editor, nullptr);
        if (editor)
            typeText(editor, text);
        return editor;
    };

    QLineEdit* editor = openEditorWith(QStringLiteral(" дописано"));
    ASSERT_NE(editor, nullptr);
    boxes.answerNext(QMessageBox::Cancel);
    // The key goes to the editor, not the grid. A line edit has its own use for Ctrl+Delete,
    // deleting to the end of the word, so the grid has to get the key first.
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(boxes.questionCount(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(cellText(grid, 1, subject), QStringLiteral("Второй")) << "the editor's text is not written";
    // Leaving the row would save whatever was pending in it, so the unchanged subject in the
    // database shows that nothing was.
    clickCell(grid, 2, 0);
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 2"), "Второй");

    editor = openEditorWith(QStringLiteral(" дописано"));
    ASSERT_NE(editor, nullptr);
    boxes.answerNext(QMessageBox::Ok);
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(boxes.questionCount(), 2);
    EXPECT_EQ(databaseInteger("SELECT COUNT(*) FROM vhod WHERE number = 2"), 0);
    EXPECT_EQ(grid->model()->rowCount(), kSeededDocuments - 1);
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(DBGridTest, ATextCellsEditorStaysInItsCell) {
    seat->execute("UPDATE vhod SET tema = ? WHERE number = 1",
                  {Value::text("Требование о представлении документов за третий квартал")});
    // The subject was changed over the other connection, and the grid shows it only after the
    // dataset is read again.
    vhod().refresh();
    int subject = columnOf(grid, "tema");
    // A precondition: if the subject fitted its column, an editor would have no reason to grow and
    // the checks below would prove nothing.
    ASSERT_GT(grid->fontMetrics().horizontalAdvance(cellText(grid, 0, subject)), grid->columnWidth(subject))
        << "the subject is wider than its column";
    clickCell(grid, 0, subject);
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // The cell's rectangle and the editor's geometry are both in viewport coordinates, so their
    // edges can be compared directly.
    QRect cell = grid->visualRect(grid->model()->index(0, subject));
    EXPECT_GE(editor->geometry().left(), cell.left());
    EXPECT_LE(editor->geometry().right(), cell.right()) << "not over the next column";
}

TEST_F(DBGridTest, RowSelectGridsSelectWholeRowsAndNeitherEditNorInsert) {
    for (DBGrid* target : {Form1->DBGrid2, Form1->DBGrid3, Form1->DBGrid5, Form1->DBGrid6}) {
        SCOPED_TRACE(target->objectName().toStdString());
        EXPECT_EQ(target->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(target->editTriggers(), QAbstractItemView::NoEditTriggers);
        // An empty grid has no cell to click; its selection and edit settings have been checked by
        // now.
        if (target->model()->rowCount() == 0)
            continue;
        EXPECT_FALSE(target->model()->flags(target->model()->index(0, 0)) & Qt::ItemIsEditable);
        clickCell(target, 0, 0);
        QTest::keyClick(target, Qt::Key_Insert);
        // Insert started no new row if the dataset is still in Browse.
        EXPECT_EQ(target->dataset()->state(), DatasetState::Browse);
        EXPECT_TRUE(target->selectionModel()->isRowSelected(0, {}));
    }
}

TEST_F(DBGridTest, AssignmentGridFollowsTheDocumentAndShowsTheDoneMarkAsText) {
    DBGrid* assignments = Form1->DBGrid3;
    // Document 1 is current at the start and has two assignments, one open and one done, which
    // gives both texts of the mark.
    ASSERT_EQ(assignments->model()->rowCount(), 2);
    int done = columnOf(assignments, "IsDo");
    EXPECT_EQ(cellText(assignments, 0, done), QStringLiteral("False"));
    EXPECT_EQ(cellText(assignments, 1, done), QStringLiteral("True"));
    EXPECT_EQ(cellText(assignments, 0, columnOf(assignments, "MakersFIO")), QStringLiteral("Иванов И. П."));

    clickCell(grid, 1, 0);
    ASSERT_EQ(assignments->model()->rowCount(), 1);
    EXPECT_EQ(cellText(assignments, 0, columnOf(assignments, "MakersFIO")), QStringLiteral("Сидоров В. В."));
    clickCell(grid, 3, 0);
    // The fourth document has no assignments, so the rows of the previous document must go and not
    // linger.
    EXPECT_EQ(assignments->model()->rowCount(), 0);
    // The move comes from the navigator, not from the grid, so both the documents grid and its
    // assignments have to follow the dataset.
    Form1->DBNavigator1->click(DBNavigator::First);
    EXPECT_EQ(grid->currentIndex().row(), 0) << "the grid follows the dataset";
    EXPECT_EQ(assignments->model()->rowCount(), 2);
}

TEST_F(DBGridTest, BothTabsShareTheCurrentExecutor) {
    clickCell(Form1->DBGrid2, 1, 0);
    // The two executor lists show one dataset with one current row, so a click in the first list
    // moves the second too.
    EXPECT_EQ(DM->ADOTableMakers.currentIndex(), 1);
    EXPECT_EQ(Form1->DBGrid5->currentIndex().row(), 1);
}

TEST_F(DBGridTest, EscapeCancelsTheRowBeingEdited) {
    typeIntoCell(grid, 0, columnOf(grid, "tema"), QStringLiteral("Передумал"));
    // The editor is already closed, so Escape reaches the grid and cancels the whole row.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(vhod().state(), DatasetState::Browse);
    EXPECT_EQ(cellText(grid, 0, columnOf(grid, "tema")), QStringLiteral("Первый"));
}

/// A register longer than a screen, so that where the grid shows its current row matters.
class LongRegisterGridTest : public ProgramTest {
protected:
    static constexpr int kDocuments = 300;

    void SetUp() override {
        ProgramTest::SetUp();
        // The recursive query counts from 1 to kDocuments less the seeded documents, adding one
        // row per step, so 4 seeded rows and 296 new ones make 300. It runs before startProgram,
        // so the register is first opened at its full length.
        seat->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(kDocuments - kSeededDocuments) +
                      ") INSERT INTO vhod (tema, id_source) SELECT 'Документ ' || i, 1 FROM n");
        startProgram();
        grid = Form1->DBGrid1;
    }

    DBGrid* grid = nullptr;
};

TEST_F(LongRegisterGridTest, ASaveKeepsTheColumnsAndTheHeaderAndShowsTheFirstRowCurrent) {
    const int tema = columnOf(grid, "tema");
    // Far below the first screen, so the return to row 0 after the save also needs the grid to
    // scroll.
    const int row = 200;
    grid->setColumnWidth(tema, 233); // as the clerk dragged it
    grid->scrollTo(grid->model()->index(row, tema));
    clickCell(grid, row, tema);
    // Starts listening only now, so that resets from the start of the program are not counted.
    QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
    const int headerSections = grid->verticalHeader()->count();

    typeIntoCell(grid, row, tema, QStringLiteral("Сохранён в окне"));
    QTest::keyClick(grid, Qt::Key_Down);
    QCoreApplication::processEvents();

    ASSERT_EQ(DM->ADOTableVhod.state(), DatasetState::Browse);
    // Numbers start at 1 and rows at 0, so row 200 holds document 201.
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = " + std::to_string(row + 1)), "Сохранён в окне");
    EXPECT_EQ(resets.count(), 0) << "the reopen reaches the grid as rows changed, not as a reset";
    EXPECT_EQ(grid->columnWidth(tema), 233);
    EXPECT_EQ(grid->verticalHeader()->count(), headerSections);
    EXPECT_EQ(cellText(grid, row, tema), QStringLiteral("Сохранён в окне"));
    EXPECT_EQ(DM->ADOTableVhod.currentIndex(), 0) << "the reopen leaves the first row current";
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())))
        << "the grid shows its current row";

    // A close that no open follows empties the grid once the event loop runs.
    DM->ADOTableVhod.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    DM->ADOTableVhod.open();
    // Opening fills the grid at once, with no events run in between, unlike the emptying above.
    EXPECT_EQ(grid->model()->rowCount(), kDocuments);
    EXPECT_EQ(grid->columnWidth(tema), 233) << "the clerk's width outlasts a reset too";
}

/// The rows of a model's dataChanged signals heard by `spy`, each signal's first row to its last.
std::set<int> changedRows(const QSignalSpy& spy) {
    // A signal from row 1 to row 3 adds 1, 2 and 3, and a row named by several signals is kept
    // once.
    std::set<int> rows;
    for (const QList<QVariant>& signal : spy)
        for (int row = signal[0].toModelIndex().row(); row <= signal[1].toModelIndex().row(); ++row)
            rows.insert(row);
    return rows;
}

/// Gathers what a widget paints.
class PaintedRegion : public QObject {
public:
    // Qt drops the filter when this object is destroyed, so a recorder that is a local of a test
    // may go before its widget.
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    // Grows from the moment of construction, in the widget's own coordinates. Run pending events
    // before creating the recorder, or older paints are counted too.
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        // Returning false passes the event on, so the widget still paints itself.
        return false;
    }
};

/// The rows of `grid` on screen that `painted` (of its viewport) touches.
std::set<int> paintedRows(const DBGrid* grid, const QRegion& painted) {
    std::set<int> rows;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const int top = grid->rowViewportPosition(row);
        // A row counts as on screen if its top edge is in view: one cut off by the upper edge is
        // left out, one cut off by the lower edge is included.
        if (top >= 0 && top < grid->viewport()->height() &&
            painted.intersects(QRect(0, top, grid->viewport()->width(), grid->rowHeight(row))))
            rows.insert(row);
    }
    return rows;
}

/// What a save's reopen paints again, another desk beside the program, on each engine.
using SaveRepaintTest = DeskTest;

TEST_P(SaveRepaintTest, ASaveRepaintsTheRowsItsReopenChangedAndEveryRowOnceRowsCameOrWent) {
    startProgram();
    DBGrid* grid = Form1->DBGrid1;
    const int tema = columnOf(grid, "tema");
    // Listens to the model, not to painting: these signals tell which rows the reopen declared
    // changed.
    QSignalSpy changes(grid->model(), &QAbstractItemModel::dataChanged);

    // Another desk's change of a shown row, not merged yet, and the clerk's save of another.
    clickCell(grid, 1, tema);
    // Document 3 is shown in row 2. The program does not know of the change until its own save
    // reads the register again.
    seat->execute("UPDATE vhod SET tema = 'Изменён у соседа' WHERE number = 3");
    // Drops the signals heard while the row was being selected, so only the typing and the save
    // are measured.
    changes.clear();
    typeSubject(QStringLiteral("Сохранён"));
    clickPost();
    QCoreApplication::processEvents();
    ASSERT_EQ(DM->ADOTableVhod.state(), DatasetState::Browse);
    EXPECT_EQ(cellText(grid, 1, tema), QStringLiteral("Сохранён"));
    EXPECT_EQ(cellText(grid, 2, tema), QStringLiteral("Изменён у соседа"));
    // The typed row, the other desk's, and the first, made current by the reopen; never the fourth.
    const std::set<int> repainted = changedRows(changes);
    EXPECT_TRUE(repainted.count(1) && repainted.count(2)) << ::testing::PrintToString(repainted);
    EXPECT_FALSE(repainted.count(3)) << ::testing::PrintToString(repainted);

    // A document another desk added: the rows are no longer those painted, and every one is painted again.
    clickCell(grid, 1, tema);
    seat->execute("INSERT INTO vhod (tema, id_source) VALUES ('Новый у соседа', 1)");
    changes.clear();
    typeSubject(QStringLiteral("Сохранён снова"));
    clickPost();
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->model()->rowCount(), kSeededDocuments + 1);
    // With 4 seeded documents and the added one there are 5 rows, 0 to 4, and each must be
    // reported.
    EXPECT_EQ(changedRows(changes), (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(cellText(grid, 4, tema), QStringLiteral("Новый у соседа"));
}

// Runs the repaint test once for each engine that testEngines() returns, because the reopen reads
// from the engine.
INSTANTIATE_TEST_SUITE_P(Engines, SaveRepaintTest, ::testing::ValuesIn(testEngines()), engineTestName);

TEST_F(LongRegisterGridTest, AMoveToAnotherRowRepaintsTheRowsItLeftAndCameToWithTheirIndicators) {
    clickCell(grid, 3, columnOf(grid, "tema"));
    // Lets the paints caused by the click finish before the recorders start.
    QCoreApplication::processEvents();
    PaintedRegion cells(grid->viewport());
    PaintedRegion indicators(grid->verticalHeader()->viewport());

    QTest::keyClick(grid, Qt::Key_Down);
    // Two moves before any events run: the current row goes from 3 through 4 to 5, so row 4 is
    // painted again as well.
    QTest::keyClick(grid, Qt::Key_Down);
    QCoreApplication::processEvents();

    ASSERT_EQ(DM->ADOTableVhod.currentIndex(), 5);
    // The exact set matters: a full repaint of the screen would add the other rows and fail here.
    EXPECT_EQ(paintedRows(grid, cells.region), (std::set<int>{3, 4, 5}));
    const QHeaderView* header = grid->verticalHeader();
    for (int row : {3, 4, 5})
        EXPECT_TRUE(indicators.region.intersects(
            QRect(0, header->sectionViewportPosition(row), header->width(), header->sectionSize(row))))
            << "the indicator's section of row " << row;
    // Row 8 stands for the rows the move did not touch; its indicator would be painted only if the
    // whole header were.
    EXPECT_FALSE(indicators.region.intersects(
        QRect(0, header->sectionViewportPosition(8), header->width(), header->sectionSize(8))));
}

TEST_F(LongRegisterGridTest, ASaveOnTheFirstScreenRepaintsTheSavedRowAndTheFirstNotTheScreen) {
    const int tema = columnOf(grid, "tema");
    clickCell(grid, 3, tema);
    typeIntoCell(grid, 3, tema, QStringLiteral("Сохранён на первом экране"));
    QCoreApplication::processEvents();
    // Created after the typing has been painted, so it gathers only what the save repaints.
    PaintedRegion cells(grid->viewport());

    // A real mouse press on the button, so the focus and paint effects of the click are part of
    // what is measured.
    QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Post), Qt::LeftButton);
    QCoreApplication::processEvents();

    ASSERT_EQ(DM->ADOTableVhod.state(), DatasetState::Browse);
    EXPECT_EQ(cellText(grid, 3, tema), QStringLiteral("Сохранён на первом экране"));
    ASSERT_EQ(grid->currentIndex().row(), 0);
    // The saved row, and its editor's edge on the row below; the first row, current now.
    const std::set<int> painted = paintedRows(grid, cells.region);
    EXPECT_TRUE(painted.count(0) && painted.count(3)) << ::testing::PrintToString(painted);
    // At most three rows: 0, 3 and, because of the editor's edge, 4.
    EXPECT_LE(painted.size(), 3u) << ::testing::PrintToString(painted);
}

TEST_F(LongRegisterGridTest, TheRowHeaderIsANarrowColumnBesideTheRowsThatMarksTheCurrentOne) {
    const QHeaderView* rows = grid->verticalHeader();
    // Takes the row expected to be current and compares the header with the rows beside it; it is
    // called again after every jump, because scrolling and the reopen are what could set the two
    // apart.
    auto expectBesideTheRows = [&](int current) {
        SCOPED_TRACE(current);
        EXPECT_EQ(grid->currentIndex().row(), current);
        EXPECT_EQ(rows->width(), rows->minimumWidth());
        // QRect::right() is the last pixel inside the rectangle, so the viewport begins one pixel
        // further on.
        EXPECT_EQ(rows->geometry().right() + 1, grid->viewport()->geometry().left());
        EXPECT_EQ(rows->geometry().top(), grid->viewport()->geometry().top());
        for (int row : {current - 1, current, current + 1}) {
            // Skips neighbours that do not exist: for row 0 only 0 and 1 are compared, for the
            // last row only 298 and 299.
            if (row < 0 || row >= kDocuments)
                continue;
            EXPECT_EQ(rows->sectionViewportPosition(row), grid->rowViewportPosition(row)) << row;
            EXPECT_EQ(rows->sectionSize(row), grid->rowHeight(row)) << row;
        }
        EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
        EXPECT_FALSE(grid->model()->headerData(current, Qt::Vertical, Qt::DecorationRole).isNull());
        // For the last row this asks for section 300, which does not exist; that must give no mark
        // either.
        EXPECT_TRUE(grid->model()->headerData(current + 1, Qt::Vertical, Qt::DecorationRole).isNull());
    };
    expectBesideTheRows(0);

    // Jumps to the end of the register, where the header has to scroll exactly as far as the rows.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    expectBesideTheRows(kDocuments - 1);

    const int tema = columnOf(grid, "tema");
    const int row = 150;
    grid->scrollTo(grid->model()->index(row, tema));
    clickCell(grid, row, tema);
    expectBesideTheRows(row);
    typeIntoCell(grid, row, tema, QStringLiteral("Сохранён снова"));
    QTest::keyClick(grid, Qt::Key_Down);
    QCoreApplication::processEvents();
    // The save reopened the register with its first row current, so header and rows must be
    // aligned again after the jump from row 150.
    expectBesideTheRows(0);
}

TEST(DBGridDates, ShowAndReadTheUsersShortDateFormat) {
    struct Case {
        QLocale locale;
        QString shown; ///< 2026-03-05 as the grid shows it
        // The German case is shown with a two-digit year but typed with four, so reading must
        // accept more than the exact form shown.
        QString typed;
        std::string stored;
    };
    const Case cases[] = {
        {QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("05.03.2026"), QStringLiteral("17.04.2025"),
         "2025-04-17"},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("3/5/26"), QStringLiteral("4/17/25"),
         "2025-04-17"},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("05.03.26"), QStringLiteral("17.04.2025"),
         "2025-04-17"},
    };
    // A copy of the default locale, which is global to the process, so that it can be put back for
    // the tests that follow.
    const QLocale before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Set before the program is built, so that everything in it starts with this locale.
        QLocale::setDefault(c.locale);
        BoxRecorder boxes;
        // A new database for each case, so the date shown at first is the seeded one and not what
        // the previous case typed.
        DocumentDatabase database(Engine::Sqlite);
        auto seat = database.connect();
        WorkingDirectory cwd(database.dir());
        {
            // The inner block ends the program before the stored date is read, so the value
            // checked is one that outlived it.
            Program program;
            showActive(Form1);
            DBGrid* grid = Form1->DBGrid1;
            int column = columnOf(grid, "date_control");
            EXPECT_EQ(cellText(grid, 0, column), c.shown);
            typeIntoCell(grid, 0, column, c.typed);
            // Leaving the row saves the typed date.
            clickCell(grid, 1, 0);
            EXPECT_TRUE(boxes.errors().empty()) << boxes.errors().front().toStdString();
        }
        auto rows = seat->query("SELECT date_control FROM vhod WHERE number = 1");
        ASSERT_TRUE(rows->next());
        // Stored as year-month-day whatever the locale: "17.04.2025" and "4/17/25" both end up as
        // "2025-04-17".
        EXPECT_EQ(std::string(rows->textAt(0)), c.stored);
    }
    QLocale::setDefault(before);
}

} // namespace
} // namespace docreg::test
