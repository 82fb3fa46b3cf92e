// The search window through the real main window, with the test's own connection as another desk, on each engine:
// Ctrl+F opens it, Enter searches, Enter on a hit shows the document on its tab (read again where another desk saved
// it, the not-done filter switched off and said so where it hid it); a query that cannot be searched says why in the
// window; the subject's matched words are marked; a document is found by the text of a PDF added on its card.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "tests/ui/FilesTab.h"
#include "ui/DocumentFilesView.h"
#include "ui/FileDialogs.h"
#include "ui/MarkedWordsDelegate.h"
#include "ui/RegistrationCard.h"
#include "ui/SearchWindow.h"
#include "ui/Unit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace docreg::test {
namespace {

class SearchWindowTest : public DeskTest {
protected:
    /// Ctrl+F in the main window, and the window it opens.
    SearchWindow* openSearch() {
        QTest::keyClick(Form1, Qt::Key_F, Qt::ControlModifier);
        auto* window = Form1->findChild<SearchWindow*>();
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return window;
    }

    /// Types `words` into the window's line and presses Enter.
    static void search(SearchWindow* window, const QString& words) {
        // QTest types ASCII keys only: the line gets the text, the Enter is a key.
        window->wordsBox->setFocus();
        window->wordsBox->setText(words);
        QTest::keyClick(window->wordsBox, Qt::Key_Return);
    }

    /// Each row of the list as "Входящие 1 ООО «Вектор» Первый" (register, number, sender, subject).
    static std::vector<std::string> rows(SearchWindow* window) {
        std::vector<std::string> out;
        QAbstractItemModel* model = window->results->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QString text;
            for (int column : {0, 1, 3, 4})
                text += (column ? " " : "") + model->index(row, column).data().toString();
            out.push_back(text.toStdString());
        }
        return out;
    }

    /// Enter on the list's row.
    static void open(SearchWindow* window, int row) {
        window->results->setFocus();
        window->results->selectRow(row);
        QTest::keyClick(window->results, Qt::Key_Return);
    }
};

TEST_P(SearchWindowTest, FindsInBothRegistersAndShowsTheHitOnItsTab) {
    startProgram();
    SearchWindow* window = openSearch();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Поиск по тексту"));
    EXPECT_EQ(window->focusWidget(), window->wordsBox);

    search(window, QStringLiteral("ВЕКТОРА"));
    EXPECT_EQ(rows(window),
              (std::vector<std::string>{"Входящие 1 ООО «Вектор» Первый", "Исходящие 1 ООО «Вектор» Ответ"}));
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("Найдено документов: 2."));
    EXPECT_EQ(window->results->model()->index(0, 2).data().toString(), QStringLiteral("01.03.2026"));

    // Saved at the other desk after this one read its registers.
    int64_t added = insertRow(*seat, "vihod", "tema, descr, IsDo",
                              {Value::text("Жалоба на шум"), Value::text("Соседи жалуются"), Value::integer(0)});
    search(window, QStringLiteral("жалобы"));
    ASSERT_EQ(rows(window), (std::vector<std::string>{"Исходящие " + std::to_string(added) + "  Жалоба на шум"}));
    open(window, 0);
    EXPECT_EQ(Form1->PageControl1->currentWidget(), Form1->TabSheet2);
    EXPECT_EQ(DM->ADOTableVihod.fieldByName("number").asInteger(), added);
    EXPECT_EQ(DM->ADOTableVihod.fieldByName("tema").asString(), "Жалоба на шум");
    EXPECT_TRUE(boxes.boxes().empty());

    // A double click shows the incoming one.
    search(window, QStringLiteral("вектор"));
    QTableView* list = window->results;
    QRect cell = list->visualRect(list->model()->index(0, 1));
    // A user's double click starts with a press on the row, which QTest's double click leaves out.
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(Form1->PageControl1->currentWidget(), Form1->TabSheet1);
    EXPECT_EQ(DM->ADOTableVhod.fieldByName("number").asInteger(), kMixed);
}

TEST_P(SearchWindowTest, AHitTheNotDoneFilterHidesSwitchesItOffAndSaysSo) {
    startProgram();
    QTest::mouseClick(Form1->CheckBox2, Qt::LeftButton);
    ASSERT_TRUE(Form1->CheckBox2->isChecked());
    ASSERT_FALSE(DM->ADOTableVhod.filterText().empty());
    SearchWindow* window = openSearch();
    ASSERT_NE(window, nullptr);
    search(window, QStringLiteral("третий"));
    ASSERT_EQ(rows(window), (std::vector<std::string>{"Входящие 3  Третий"}));
    open(window, 0);
    EXPECT_EQ(DM->ADOTableVhod.fieldByName("number").asInteger(), kDone);
    EXPECT_TRUE(DM->ADOTableVhod.filterText().empty());
    EXPECT_FALSE(Form1->CheckBox2->isChecked());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Документ № 3 выполнен, а на вкладке «Входящие» были видны только "
                                                    "невыполненные. Флажок «Только невыполненные» снят, чтобы показать "
                                                    "документ."));

    // The check box works on as before: a click puts the filter back.
    QTest::mouseClick(Form1->CheckBox2, Qt::LeftButton);
    EXPECT_TRUE(Form1->CheckBox2->isChecked());
    EXPECT_FALSE(DM->ADOTableVhod.filterText().empty());
}

TEST_P(SearchWindowTest, AQueryThatCannotBeSearchedSaysWhyInTheWindow) {
    startProgram();
    SearchWindow* window = openSearch();
    ASSERT_NE(window, nullptr);
    search(window, QStringLiteral("четвёртый"));
    ASSERT_EQ(window->results->model()->rowCount(), 1);
    search(window, QStringLiteral("и в"));
    EXPECT_EQ(window->results->model()->rowCount(), 0);
    EXPECT_TRUE(window->statusLabel->text().contains(QStringLiteral("только короткие служебные слова")));
    search(window, QStringLiteral("\"четвёртый"));
    EXPECT_TRUE(window->statusLabel->text().startsWith(QStringLiteral("Кавычка не закрыта.")));
    search(window, QStringLiteral("бухгалтерия"));
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("Ничего не найдено."));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_P(SearchWindowTest, TheSubjectsMatchedWordsAreMarkedAndTheOrderSwitches) {
    // Incoming 4 has no date, so it comes after the outgoing "Запрос" of 02.03.2026, but it has the word three times.
    seat->execute("UPDATE vhod SET tema = 'Запрос, запрос и запросы' WHERE number = 4");
    startProgram();
    SearchWindow* window = openSearch();
    ASSERT_NE(window, nullptr);
    search(window, QStringLiteral("запросов"));
    const std::vector<std::string> newest = {"Исходящие 2 Администрация Запрос",
                                             "Входящие 4  Запрос, запрос и запросы"};
    ASSERT_EQ(rows(window), newest);
    auto* marks = qobject_cast<MarkedWordsDelegate*>(window->results->itemDelegateForColumn(4));
    ASSERT_NE(marks, nullptr);
    QString subject = window->results->model()->index(1, 4).data().toString();
    EXPECT_EQ(marks->marks(subject), (QList<QPair<int, int>>{{0, 6}, {8, 6}, {17, 7}}));

    window->orderBox->setCurrentIndex(1);
    EXPECT_EQ(rows(window), (std::vector<std::string>{newest[1], newest[0]}));
    window->orderBox->setCurrentIndex(0);
    EXPECT_EQ(rows(window), newest);
}

TEST_P(SearchWindowTest, FindsADocumentByTheTextOfAPdfAddedOnItsCard) {
    startProgram();
    RegistrationCard* card = nullptr;
    DocumentFilesView* view = openFilesTab(card);
    ASSERT_NE(view, nullptr);
    QString pdf = makePdf(QString::fromStdString((database->dir() / "претензия.pdf").string()),
                          QStringLiteral("Претензия о недопоставке товара"));
    FileDialogs::setFilesAnswerer([pdf] { return QStringList{pdf}; });
    QTest::mouseClick(view->addButton, Qt::LeftButton);
    FileDialogs::setFilesAnswerer({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->pendingWork() == 0; }, 10000));
    // The desk reads the PDF's text layer in the background.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return databaseInteger("SELECT count(*) FROM doc_file WHERE text_state = 'done'") == 1; }, 30000));
    card->close();
    showActive(Form1);

    SearchWindow* window = openSearch();
    ASSERT_NE(window, nullptr);
    search(window, QStringLiteral("недопоставки товаров"));
    EXPECT_EQ(rows(window), (std::vector<std::string>{"Входящие 1 ООО «Вектор» Первый"}));
    // Its name is searched too.
    search(window, QStringLiteral("претензией"));
    EXPECT_EQ(rows(window), (std::vector<std::string>{"Входящие 1 ООО «Вектор» Первый"}));
    EXPECT_TRUE(boxes.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchWindowTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
