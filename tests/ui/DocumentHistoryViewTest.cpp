// The card's tab "История" through the real window: changes made on the card and by another desk, its files' among
// them, read back newest first in the user's words with who and when, on each engine.
#include "tests/ui/UiFixture.h"

#include "db/DateTime.h"
#include "store/DocumentFiles.h"
#include "store/Unit3.h"
#include "ui/DBEdit.h"
#include "ui/DBNavigator.h"
#include "ui/DocumentHistoryView.h"
#include "ui/DocumentMenu.h"
#include "ui/FieldFormat.h"
#include "ui/RegistrationCard.h"
#include "ui/Unit1.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <sstream>

namespace docreg::test {
namespace {

// Drives the running program with simulated keys and clicks and compares the rows of the card's
// history tab with the changes just made. SetUp starts the program and opens a card, and the tests
// then change data through the card, through SQL on seat or through DocumentFiles. showHistory
// brings the tab to the front and rowOf reads one row as text. Rows are expected newest first, so
// the order in which a test makes its changes decides the row number each check uses.
class DocumentHistoryViewTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        startProgram();
        // Ctrl+Return on the main window opens the card, so the pointer read on the next line is
        // valid only after this key press.
        QTest::keyClick(Form1, Qt::Key_Return, Qt::ControlModifier);
        card = Form1->documentMenu->card;
        ASSERT_NE(card, nullptr);
        showActive(card);
    }

    /// The history tab, made current.
    DocumentHistoryView* showHistory() {
        // The tab is found by its widget's type, so neither its position nor its caption matters
        // here.
        for (int i = 0; i < card->tabs->count(); ++i)
            if (auto* view = qobject_cast<DocumentHistoryView*>(card->tabs->widget(i))) {
                card->tabs->setCurrentIndex(i);
                return view;
            }
        // An ASSERT macro cannot be used in a function that returns a value, so the failure is
        // recorded and null returned; callers stop on the null themselves.
        ADD_FAILURE() << "the card has no history tab";
        return nullptr;
    }

    /// Row `row` of the tab as "when|who|what".
    static std::vector<QString> rowOf(DocumentHistoryView* view, int row) {
        // The cell items are dereferenced unchecked, so a caller must first assert that the row
        // exists.
        std::vector<QString> cells;
        for (int column = 0; column < view->changes->columnCount(); ++column)
            cells.push_back(view->changes->item(row, column)->text());
        return cells;
    }

    RegistrationCard* card = nullptr;
};

TEST_P(DocumentHistoryViewTest, ShowsTheCardsAndAnotherDesksChangesNewestFirstWithWhoAndWhen) {
    auto* subject = card->requisites->currentWidget()->findChild<DBEdit*>(QStringLiteral("tema"));
    ASSERT_NE(subject, nullptr);
    subject->setFocus();
    // Selecting the old text makes the typing replace it, which the expected change from «Первый»
    // to «Тема с карточки» relies on.
    subject->selectAll();
    typeText(subject, QStringLiteral("Тема с карточки"));
    QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
    // A refused save would leave no row for the subject and shift the rows checked below, so the
    // test stops here with the error's text.
    ASSERT_TRUE(boxes.errors().empty()) << boxes.errors().front().toStdString();

    // Another desk marks the first executor's assignment done, renames the sender and gives the document another.
    seat->execute("UPDATE VhodMakers SET IsDo = ? WHERE id_vhod = ? AND id_makers = 1",
                  {Value::integer(1), Value::integer(kMixed)});
    // The rename comes while the document still points at entry 1, and only the next statement
    // moves it to entry 2. That is why the newest row gives the old sender as «Вектор-М», the name
    // it had by then. Swapping the two statements would change the expected rows.
    seat->execute("UPDATE source SET name = ? WHERE number = 1", {Value::text("ООО «Вектор-М»")});
    seat->execute("UPDATE vhod SET id_source = 2 WHERE number = ?", {Value::integer(kMixed)});

    DocumentHistoryView* view = showHistory();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(card->tabs->tabText(card->tabs->currentIndex()), QStringLiteral("&История"));
    // Four changes were made above, and older rows such as the registration follow them, hence a
    // lower bound and not an exact count.
    ASSERT_GE(view->changes->rowCount(), 4);
    EXPECT_EQ(view->changes->horizontalHeaderItem(2)->text(), QStringLiteral("Что изменено"));
    EXPECT_EQ(rowOf(view, 0)[2], QStringLiteral("Отправитель: ООО «Вектор-М» → Администрация"));
    EXPECT_EQ(rowOf(view, 1)[2],
              QStringLiteral("Справочник «Отправитель»: «ООО «Вектор»» переименовано в «ООО «Вектор-М»»"));
    EXPECT_EQ(rowOf(view, 2)[2], QStringLiteral("Поручение (Иванов И. П.): Выполнено: нет → да"));
    EXPECT_EQ(rowOf(view, 3)[2], QStringLiteral("Тема: «Первый» → «Тема с карточки»"));

    // The expected user is asked of the database, through the function each engine has for it, so
    // the check holds for whatever account runs the tests.
    std::string who = databaseText(engine() == Engine::Sqlite ? "SELECT desk_user()" : "SELECT session_user::text");
    QString today = QString::fromStdString(shownDateFormat().text(DateTime::today()));
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(rowOf(view, row)[1].toStdString(), who) << row;
        // Only the date and the space after it are compared, since the time of day differs from
        // run to run.
        EXPECT_TRUE(rowOf(view, row)[0].startsWith(today + " ")) << rowOf(view, row)[0].toStdString();
    }
    // The oldest line is the registration.
    EXPECT_EQ(rowOf(view, view->changes->rowCount() - 1)[2], QStringLiteral("Документ зарегистрирован"));
}

TEST_P(DocumentHistoryViewTest, ShowsADocumentsFilesAddedRenamedAndRemovedByName) {
    // The number is optional and is dereferenced on the next line, so its presence is asserted
    // first.
    ASSERT_TRUE(card->documentNumber());
    DocumentRef shown{"vhod", *card->documentNumber()};
    DocumentFiles files(*seat);
    std::istringstream scan("%PDF-1.4 скан"), inventory("PK опись");
    // The id is kept because the same file is renamed and then removed below, giving three of the
    // four rows expected.
    int64_t id = files.add(shown, {"скан.pdf", "boris"}, scan).id;
    files.add(shown, {"опись.xlsx", "boris"}, inventory);
    files.rename(id, "скан письма.pdf");
    files.remove(id);
    // The text read from a file is the program's, not a change of the document.
    seat->execute("UPDATE doc_file SET content_text = 'опись', text_state = 'done'");

    DocumentHistoryView* view = showHistory();
    ASSERT_NE(view, nullptr);
    ASSERT_GE(view->changes->rowCount(), 4);
    // Rows 0 to 3 are the four file operations in reverse. Had the update of content_text been
    // recorded as a change, it would be the newest and stand here instead of the removal. Each row
    // keeps the name the file had at that moment, so the first addition still reads скан.pdf
    // although the file was later renamed and removed.
    EXPECT_EQ(rowOf(view, 0)[2], QStringLiteral("Файл удалён: скан письма.pdf"));
    EXPECT_EQ(rowOf(view, 1)[2], QStringLiteral("Файл переименован: скан.pdf → скан письма.pdf"));
    EXPECT_EQ(rowOf(view, 2)[2], QStringLiteral("Файл добавлен: опись.xlsx"));
    EXPECT_EQ(rowOf(view, 3)[2], QStringLiteral("Файл добавлен: скан.pdf"));
    std::string who = databaseText(engine() == Engine::Sqlite ? "SELECT desk_user()" : "SELECT session_user::text");
    EXPECT_EQ(rowOf(view, 0)[1].toStdString(), who);
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_P(DocumentHistoryViewTest, FollowsTheCardToAnotherDocumentAndShowsNothingForANewOne) {
    // The tab is opened before the card moves on, so the rows read later must come from the view
    // following the card and not from its first showing.
    DocumentHistoryView* view = showHistory();
    ASSERT_NE(view, nullptr);
    seat->execute("UPDATE vhod SET tema = ? WHERE number = ?", {Value::text("Второй, правка"), Value::integer(2)});
    QTest::mouseClick(card->navigator->button(DBNavigator::Next), Qt::LeftButton);
    // Runs the events still queued by the click before the card and the view are read.
    QCoreApplication::processEvents();
    ASSERT_EQ(card->documentNumber(), 2);
    ASSERT_GE(view->changes->rowCount(), 1);
    EXPECT_EQ(rowOf(view, 0)[2], QStringLiteral("Тема: «Второй» → «Второй, правка»"));

    QTest::mouseClick(card->navigator->button(DBNavigator::Insert), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->changes->rowCount(), 0) << "a document not yet saved has no history";
    EXPECT_TRUE(boxes.errors().empty());
}

// Repeats the three tests for each engine that testEngines returns.
INSTANTIATE_TEST_SUITE_P(Engines, DocumentHistoryViewTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
