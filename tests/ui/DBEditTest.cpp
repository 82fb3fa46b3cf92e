// The subject and content boxes: they show the current document, and typing edits it.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBMemo.h"
#include "ui/DBNavigator.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QTest>

namespace docreg::test {
namespace {

// Keys and clicks go to the running program's own widgets, and the result is read in up to three
// places: the box, the state of the dataset behind it, and the row in the database. Typing puts
// the dataset into Edit while the database keeps the old value; Post or a move to another row then
// writes it. The base SetUp has to run before startProgram, and the closing test does without this
// fixture because it needs the dataset closed.
class DBEditTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
    }
};

TEST_F(DBEditTest, SubjectBoxShowsTheCurrentDocumentAndIsLimitedToTheFieldSize) {
    EXPECT_EQ(Form1->DBEdit2->text(), QStringLiteral("Первый"));
    EXPECT_EQ(Form1->DBMemo2->toPlainText(), QStringLiteral("Содержание первого"));
    EXPECT_EQ(Form1->DBEdit2->maxLength(), 50);
    clickCell(Form1->DBGrid1, 1, 0);
    EXPECT_EQ(Form1->DBEdit2->text(), QStringLiteral("Второй"));
    // Document 2 has no content, so the box must be emptied here and not keep the first document's
    // text.
    EXPECT_EQ(Form1->DBMemo2->toPlainText(), QString());
    EXPECT_EQ(Form1->DBEdit1->text(), QStringLiteral("Ответ")) << "the outgoing tab shows its own register";
}

TEST_F(DBEditTest, TypingInTheSubjectBoxEditsAndMovingToAnotherRowSavesIt) {
    Form1->DBEdit2->setFocus();
    // With the whole subject selected, the typed text replaces "Первый" and is not added to it.
    Form1->DBEdit2->selectAll();
    typeText(Form1->DBEdit2, QStringLiteral("Новая тема"));
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);
    EXPECT_EQ(Form1->DBGrid1->model()->index(0, 3).data().toString(), QStringLiteral("Новая тема"))
        << "the grid shows the row being edited";
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 1"), "Первый");

    clickCell(Form1->DBGrid1, 2, 0);
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Browse);
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 1"), "Новая тема");
}

TEST_F(DBEditTest, TypingInTheContentBoxEditsAndPostSavesIt) {
    clickCell(Form1->DBGrid1, 1, 0);
    Form1->DBMemo2->setFocus();
    typeText(Form1->DBMemo2, QStringLiteral("Строка"));
    // Return is a line break inside the content box, so it arrives in the stored text as "\n".
    QTest::keyClick(Form1->DBMemo2, Qt::Key_Return);
    typeText(Form1->DBMemo2, QStringLiteral("ещё"));
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);

    Form1->DBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(databaseText("SELECT descr FROM vhod WHERE number = 2"), "Строка\nещё");
    // The save reopens the register on its first row, so the box shows document 1 although
    // document 2 was the one saved.
    EXPECT_EQ(DM->ADOTableVhod.currentIndex(), 0);
    EXPECT_EQ(Form1->DBMemo2->toPlainText(), QStringLiteral("Содержание первого"));
}

TEST_F(DBEditTest, TabInTheContentBoxMovesTheFocusOnInsteadOfTypingATab) {
    DBMemo* content = Form1->DBMemo2;
    content->setFocus();
    // With the cursor at the end, a tab that was typed by mistake would show up as an extra
    // character in the text compared below.
    content->moveCursor(QTextCursor::End);
    QTest::keyClick(content, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form1->DBGrid2) << "the executor list comes next";
    content->setFocus();
    QTest::keyClick(content, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), Form1->DBEdit2) << "the subject box comes before";
    EXPECT_EQ(content->toPlainText(), QStringLiteral("Содержание первого"));
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Browse) << "nothing typed";
    Form1->DBNavigator1->click(DBNavigator::Post);
    EXPECT_EQ(databaseText("SELECT descr FROM vhod WHERE number = 1"), "Содержание первого");
}

TEST_F(DBEditTest, ASubjectLongerThanTheBoxShowsItsStartAfterTheRegisterReopens) {
    DBEdit* box = Form1->DBEdit2;
    // 50 letters is exactly the box's limit, so none is cut off, and a wide letter makes the text
    // overrun the box.
    const QString subject = QString(50, u'Ш');
    ASSERT_GT(box->fontMetrics().horizontalAdvance(subject), box->width()) << "longer than the box";
    // Saving document 2 reopens the register; its own subject then comes back from the database.
    clickCell(Form1->DBGrid1, 1, 0);
    box->setFocus();
    box->selectAll();
    typeText(box, subject);
    Form1->DBNavigator1->click(DBNavigator::Post);
    ASSERT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 2"), subject.toStdString());
    Form1->DBGrid1->setFocus();
    // The save left document 1 in the box. Coming back loads the long subject afresh, without the
    // cursor position that typing left.
    clickCell(Form1->DBGrid1, 1, 0);

    ASSERT_EQ(box->text(), subject);
    EXPECT_EQ(box->cursorPosition(), 0);
    // A cursor at position 0 does not prove that the text is scrolled to its start, so the
    // cursor's rectangle must also lie within one "W" of the left edge.
    EXPECT_LT(box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(),
              box->fontMetrics().horizontalAdvance(QLatin1Char('W')))
        << "the first letters are in view";
}

TEST(DBEditClosed, BoxesAreReadOnlyWhileTheirDatasetIsClosed) {
    // Locals are destroyed in reverse order: the program goes first, then the working directory,
    // then its folder, and the recorder outlives them all.
    BoxRecorder boxes;
    TempDir folder;
    WorkingDirectory cwd(folder.path());
    Program program;
    EXPECT_TRUE(Form1->DBEdit2->isReadOnly());
    EXPECT_TRUE(Form1->DBMemo2->isReadOnly());
    EXPECT_EQ(Form1->DBEdit2->text(), QString());
}

} // namespace
} // namespace docreg::test
