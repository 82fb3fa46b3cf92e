// The numbering window through the real window: a template is judged as it is typed, saving waits for a valid one,
// and the next document registered in the grid gets its index from the saved rule.
#include "tests/common/FixedClock.h"
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/DocumentMenu.h"
#include "ui/NumberingForm.h"
#include "ui/Unit1.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <QToolButton>
#include <optional>

namespace docreg::test {
namespace {

using NumberingFormTest = DeskTest;

// Runs once for each engine. The template is typed step by step in the numbering window, saved,
// and then checked through a document added in the grid.
TEST_P(NumberingFormTest, ATemplateIsJudgedAsItIsTypedAndTheSavedRuleNumbersTheNextDocument) {
    startProgram();
    FixedClock clock(DateTime{2026, 12, 25});
    // Fixes the year that the window's preview puts in place of {ГГГГ} at 2026.
    Form1->setClock(clock);
    bool ran = false;
    // Queued before the action is triggered, because trigger returns only after the window has
    // closed; the checks run from the event loop in between. The locals captured by reference live
    // on until then.
    QTimer::singleShot(0, [&] {
        NumberingForm* form = Form1->documentMenu->numbering;
        showActive(form);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Нумерация документов"));
        NumberingForm::RuleBoxes& incoming = form->rules[0];
        QPushButton* save = form->saveButton;
        EXPECT_TRUE(incoming.templateBox->text().isEmpty()) << "the seed database numbers nothing";
        incoming.templateBox->setFocus();
        // The brace is the fourth character of "Вх-{N", counting from 1, which is the position the
        // verdict names.
        typeText(incoming.templateBox, QStringLiteral("Вх-{N"));
        EXPECT_TRUE(incoming.verdict->text().contains(QStringLiteral("Скобка «{» в позиции 4 не закрыта")))
            << incoming.verdict->text().toStdString();
        EXPECT_FALSE(save->isEnabled());
        // Completes the template to "Вх-{N:4}": number 1 is padded to four digits, 0001.
        typeText(incoming.templateBox, QStringLiteral(":4}"));
        EXPECT_EQ(incoming.verdict->text(), QStringLiteral("Следующий индекс: Вх-0001"));
        // Ticking alone must bring a new verdict, with no key typed: a yearly count needs the year
        // in its template, and this one has none.
        incoming.yearlyBox->setChecked(true);
        EXPECT_TRUE(incoming.verdict->text().contains(QStringLiteral("нужен год"))) << "at the moment it is ticked";
        EXPECT_FALSE(save->isEnabled());
        incoming.templateBox->setText(QStringLiteral("Вх-{ГГГГ}/{N:4}"));
        // 153 is padded to 0153 after the year.
        incoming.nextBox->setValue(153);
        EXPECT_EQ(incoming.verdict->text(), QStringLiteral("Следующий индекс: Вх-2026/0153"));
        EXPECT_TRUE(save->isEnabled());
        ran = true;
        // The click comes last, since a successful save closes the window and lets trigger return.
        QTest::mouseClick(save, Qt::LeftButton);
    });
    Form1->documentMenu->numberingAction->trigger();
    // Without this, a window that never opened would leave the checks above unrun and unnoticed.
    ASSERT_TRUE(ran);
    EXPECT_TRUE(boxes.errors().empty());
    EXPECT_FALSE(Form1->documentMenu->numbering->isVisible());
    showActive(Form1);

    // A document registered in the grid, as the clerk does.
    DBGrid* grid = Form1->DBGrid1;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Insert);
    // The current row is asked for again before each cell, so the test does not assume where the
    // grid puts the new row.
    typeIntoCell(grid, grid->currentIndex().row(), columnOf(grid, "date_priem"), QStringLiteral("24.12.2026"));
    typeIntoCell(grid, grid->currentIndex().row(), columnOf(grid, "tema"), QStringLiteral("Новое письмо"));
    QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Post), Qt::LeftButton);
    ASSERT_TRUE(boxes.errors().empty()) << boxes.errors().front().toStdString();
    // The typed date and the clock both fall in 2026, so the year is the same from either.
    EXPECT_EQ(databaseText("SELECT reg_index FROM vhod WHERE tema = 'Новое письмо'"), "Вх-2026/0153");
    EXPECT_EQ(databaseText("SELECT reg_index FROM vhod WHERE number = 1"), "") << "documents there before keep none";

    // The grid's number shows the index as its tool tip; the "Номер:" box finds the document by it.
    int64_t added = databaseInteger("SELECT number FROM vhod WHERE tema = 'Новое письмо'");
    // The new document's row is found by its number, not by its place in the grid.
    int numberColumn = columnOf(grid, "number");
    std::optional<int> row;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (cellText(grid, r, numberColumn) == QString::number(added))
            row = r;
    ASSERT_TRUE(row);
    EXPECT_EQ(grid->model()->index(*row, numberColumn).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Вх-2026/0153"));
    // An overdue document without an index: its row's own tool tip alone.
    EXPECT_TRUE(grid->model()
                    ->index(0, numberColumn)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("Просрочено на")));
    // The box takes the whole index as well as a number; the register's current record must then
    // be the added document.
    Form1->Edit1->setText(QStringLiteral("Вх-2026/0153"));
    QTest::mouseClick(Form1->Button5, Qt::LeftButton);
    EXPECT_EQ(DM->ADOTableVhod.fieldByName("number").asInteger(), added);
}

INSTANTIATE_TEST_SUITE_P(Engines, NumberingFormTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
