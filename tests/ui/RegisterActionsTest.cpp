// The register actions run from the main window's own controls: "<<" with the date dialog answered,
// the popup item "Выполнено", the not-done check box and the search.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/Unit1.h"
#include "ui/Unit4.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace docreg::test {
namespace {

// Drives the register actions with simulated clicks and keys, then checks the outcome in the
// grids, in the current dataset row and in the database. The fixture starts the program on the
// seeded documents before each test. Actions that ask for a date go through one helper, which
// queues the answer first because the click does not return while the dialog is open. The popup
// item works on the register whose tab is shown, so tests of the outgoing side switch the tab
// before they act. Message boxes are collected in boxes, where an empty error list means that the
// action raised no complaint.
class RegisterActionsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
    }

    /// Clicks `button` and answers the date dialog it opens: a date and "OK", or "Отмена" when `date` is null.
    void clickAndAnswerDate(QPushButton* button, QDate date) {
        bool dialogShown = false;
        // Has to be queued before the click below, which returns only once the dialog has closed.
        // The lambda then runs while the dialog waits; dialogShown stays false if the window does
        // not become active.
        QTimer::singleShot(0, [&] {
            dialogShown = QTest::qWaitForWindowActive(SelectDateForm);
            EXPECT_EQ(SelectDateForm->DateTimePicker1->date(), QDate::currentDate()) << "preset to today";
            if (date.isNull()) {
                QTest::mouseClick(SelectDateForm->Button2, Qt::LeftButton);
                return;
            }
            SelectDateForm->DateTimePicker1->setDate(date);
            QTest::mouseClick(SelectDateForm->Button1, Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(dialogShown);
    }
};

TEST_F(RegisterActionsTest, AddingAnExecutorShowsTheNewOpenAssignmentOnTheSameDocument) {
    // Grid rows count from 0 and the seeded documents from 1, so row 3 is document 4.
    clickCell(Form1->DBGrid1, 3, columnOf(Form1->DBGrid1, "tema")); // document 4, without assignments
    clickCell(Form1->DBGrid2, 1, 0);                                // "Петрова А. С."
    clickAndAnswerDate(Form1->Button2, QDate(2026, 12, 22));

    EXPECT_TRUE(boxes.errors().empty());
    EXPECT_EQ(DM->ADOTableVhod.fieldByName("number").asInteger(), kUnassigned) << "the document stays current";
    ASSERT_EQ(Form1->DBGrid3->model()->rowCount(), 1);
    EXPECT_EQ(cellText(Form1->DBGrid3, 0, columnOf(Form1->DBGrid3, "MakersFIO")), "Петрова А. С.");
    EXPECT_EQ(cellText(Form1->DBGrid3, 0, columnOf(Form1->DBGrid3, "IsDo")), "False");
    // Only the first ten characters are compared, which is the date part, so a stored time does
    // not matter.
    EXPECT_EQ(databaseText("SELECT date2 FROM VhodMakers WHERE id_vhod = 4 AND id_makers = 2").substr(0, 10),
              "2026-12-22");
    // In SQL a NULL does not equal 0, so this count is 1 only if the action really wrote 0 into
    // the document's unset IsDo.
    EXPECT_EQ(databaseInteger("SELECT count(*) FROM vhod WHERE number = 4 AND IsDo = 0"), 1)
        << "written not done where it was unset";
}

TEST_F(RegisterActionsTest, CancellingTheDateDialogAddsNothing) {
    int64_t before = databaseRowCount("VhodMakers");
    // A null date makes the helper press the cancel button.
    clickAndAnswerDate(Form1->Button2, QDate());
    EXPECT_EQ(databaseRowCount("VhodMakers"), before);
    EXPECT_EQ(Form1->DBGrid3->model()->rowCount(), 2);
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(RegisterActionsTest, OutgoingTabAddsToTheOutgoingRegister) {
    // Both registers are counted beforehand, so a row added to the wrong one shows up as well.
    const int64_t incoming = databaseRowCount("VhodMakers");
    const int64_t outgoing = databaseRowCount("VihodMakers");
    Form1->PageControl1->setCurrentIndex(1);
    clickAndAnswerDate(Form1->Button4, QDate(2026, 12, 23));
    EXPECT_TRUE(boxes.errors().empty());
    EXPECT_EQ(databaseRowCount("VihodMakers"), outgoing + 1);
    EXPECT_EQ(databaseRowCount("VhodMakers"), incoming);
    EXPECT_EQ(Form1->DBGrid6->model()->rowCount(), 3) << "the document's two assignments and the new one";
}

TEST_F(RegisterActionsTest, PopupItemMarksTheLastOpenAssignmentDoneAndTheFilterDropsTheDocument) {
    QTest::mouseClick(Form1->CheckBox2, Qt::LeftButton);
    EXPECT_EQ(DM->ADOTableVhod.filterText(), "[IsDO] = false");
    ASSERT_EQ(DM->ADOTableVhod.fieldByName("number").asInteger(), 1);
    // The click makes this assignment current, and the popup item acts on the current one.
    clickCell(Form1->DBGrid3, 0, 0); // the open assignment
    ASSERT_FALSE(DM->ADOTableVhodMakers.fieldByName("IsDo").asBoolean());
    Form1->Naam2->trigger();

    EXPECT_TRUE(boxes.errors().empty());
    // With its last open assignment done, the document itself becomes done. It then fails the
    // filter [IsDO] = false, leaves the grid, and document 2 becomes current.
    EXPECT_EQ(databaseInteger("SELECT count(*) FROM vhod WHERE number = 1 AND IsDo = 1"), 1);
    EXPECT_EQ(Form1->DBGrid1->model()->rowCount(), 2) << "the done document leaves the filtered register";
    EXPECT_EQ(DM->ADOTableVhod.fieldByName("number").asInteger(), 2);

    // The second click unchecks the box, which lifts the filter and brings the done document back.
    QTest::mouseClick(Form1->CheckBox2, Qt::LeftButton);
    EXPECT_EQ(Form1->DBGrid1->model()->rowCount(), kSeededDocuments);
}

TEST_F(RegisterActionsTest, PopupItemOnTheOutgoingTabMarksOnlyTheOutgoingAssignment) {
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    // Starting from a document without assignments makes the one added next both its only and its
    // current assignment, so marking it done also completes the document.
    clickCell(Form1->DBGrid4, 3, columnOf(Form1->DBGrid4, "tema")); // document 4, without assignments
    clickAndAnswerDate(Form1->Button4, QDate(2026, 12, 23));
    ASSERT_EQ(Form1->DBGrid6->model()->rowCount(), 1);
    const int64_t incomingDone = databaseInteger("SELECT count(*) FROM VhodMakers WHERE IsDo = 1");
    const int64_t outgoingDone = databaseInteger("SELECT count(*) FROM VihodMakers WHERE IsDo = 1");
    Form1->Naam2->trigger();

    EXPECT_TRUE(boxes.errors().empty());
    EXPECT_EQ(databaseInteger("SELECT count(*) FROM VihodMakers WHERE IsDo = 1"), outgoingDone + 1);
    EXPECT_EQ(databaseInteger("SELECT IsDo FROM vihod WHERE number = 4"), 1);
    // Document 1 of the incoming register still has an open assignment. Had the popup item acted
    // on the hidden tab, this count or the document's IsDo below would have changed.
    EXPECT_EQ(databaseInteger("SELECT count(*) FROM VhodMakers WHERE IsDo = 1"), incomingDone);
    EXPECT_EQ(databaseInteger("SELECT IsDo FROM vhod WHERE number = 1"), 0);
}

TEST_F(RegisterActionsTest, RemoveButtonTakesTheAssignmentAwayAndRecomputesItsOwnSidesDocument) {
    struct Case {
        const char* side;
        int tab;
        // Plain function pointers, filled from lambdas without captures, so the widget is looked
        // up through Form1 at the moment of use.
        QPushButton* (*button)();
        DBGrid* (*assignments)();
        std::string documentTable, assignmentTable, keyColumn;
    };
    const Case cases[] = {
        {"incoming", 0, [] { return Form1->Button1; }, [] { return Form1->DBGrid3; }, "vhod", "VhodMakers", "id_vhod"},
        {"outgoing", 1, [] { return Form1->Button3; }, [] { return Form1->DBGrid6; }, "vihod", "VihodMakers",
         "id_vihod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        Form1->PageControl1->setCurrentIndex(c.tab);
        // Removing the open one of two assignments leaves a single done one, so the document's
        // IsDo has to be recomputed from 0 to 1.
        clickCell(c.assignments(), 0, 0); // the open assignment of the first document, beside a done one
        QTest::mouseClick(c.button(), Qt::LeftButton);

        EXPECT_TRUE(boxes.errors().empty());
        EXPECT_EQ(databaseInteger("SELECT count(*) FROM " + c.assignmentTable + " WHERE " + c.keyColumn + " = 1"), 1);
        EXPECT_EQ(databaseInteger("SELECT IsDo FROM " + c.documentTable + " WHERE number = 1"), 1)
            << "only done assignments are left";
        EXPECT_EQ(c.assignments()->model()->rowCount(), 1);
    }
}

TEST_F(RegisterActionsTest, RemoveWithNoAssignmentSaysInRussianBeneathTheFixedTextWhatHappenedAndWhatToDo) {
    // Turns a document number into its grid row: number 4 is row 3. That document has no
    // assignments, so there is nothing to remove.
    clickCell(Form1->DBGrid1, static_cast<int>(kUnassigned) - 1, 0);
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(boxes.errors()[0],
              QStringLiteral("ADOTableVhodMakers: Cannot perform this operation on an empty dataset\n"
                             "В таблице нет ни одной записи, поэтому действие не выполнено. Сначала "
                             "добавьте запись."));
}

TEST_F(RegisterActionsTest, SearchMakesTheDocumentCurrentOrLeavesTheRowAlone) {
    struct Case {
        const char* text;
        int64_t current;
    };
    // The order matters, since each search starts where the previous one ended: "3" moves to
    // document 3, "abc" and the empty text leave it there, "2" moves to document 2, and the
    // unknown "99" stays on 2.
    for (Case c : {Case{"3", 3}, Case{"abc", 3}, Case{"", 3}, Case{"2", 2}, Case{"99", 2}}) {
        Form1->Edit1->setText(QString::fromUtf8(c.text));
        QTest::mouseClick(Form1->Button5, Qt::LeftButton);
        EXPECT_EQ(DM->ADOTableVhod.fieldByName("number").asInteger(), c.current) << c.text;
        EXPECT_EQ(Form1->DBGrid1->currentIndex().row(), c.current - 1) << c.text;
    }
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(RegisterActionsTest, EnterInTheNumberBoxSearchesAsTheButtonDoes) {
    // The outgoing register gets a second document, so that a search has somewhere to go on either tab.
    insertRow(*seat, "vihod", "tema", {Value::text("Второй ответ")});
    // The row was inserted by SQL behind the dataset's back, so the dataset must be read again
    // before a search can find it.
    DM->ADOTableVihod.refresh();
    struct Case {
        QWidget* sheet;
        QLineEdit* numberBox;
        DBGrid* grid;
        Dataset* documents;
    };
    const Case cases[] = {{Form1->TabSheet1, Form1->Edit1, Form1->DBGrid1, &DM->ADOTableVhod},
                          {Form1->TabSheet2, Form1->Edit2, Form1->DBGrid4, &DM->ADOTableVihod}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numberBox->objectName().toStdString());
        Form1->PageControl1->setCurrentWidget(c.sheet);
        // Focus is set first so that the check after the search can tell whether the search took
        // it away.
        c.numberBox->setFocus();
        typeText(c.numberBox, QStringLiteral("2"));
        QTest::keyClick(c.numberBox, Qt::Key_Return);
        EXPECT_EQ(c.documents->fieldByName("number").asInteger(), 2);
        EXPECT_EQ(c.grid->currentIndex().row(), 1);
        EXPECT_EQ(QApplication::focusWidget(), c.numberBox) << "the clerk can type the next number at once";
    }
    EXPECT_EQ(DM->ADOTableVhod.fieldByName("number").asInteger(), 2) << "each tab searched its own register";
    EXPECT_TRUE(boxes.errors().empty());
}

} // namespace
} // namespace docreg::test
