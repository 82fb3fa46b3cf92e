// The registration card through the real window: opened from the menu, by Ctrl+Enter and from a row indicator, it
// edits the main window's own row and saves and cancels as the grid does, follows the register's current row, tells
// its added tabs which document it shows, and meets another desk's change to the same document as the grid does.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/CardListsForm.h"
#include "ui/CardTab.h"
#include "ui/DBDateEdit.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBLookupComboBox.h"
#include "ui/DBMemo.h"
#include "ui/DBNavigator.h"
#include "ui/DocumentMenu.h"
#include "ui/RegistrationCard.h"
#include "ui/ReportsMenu.h"
#include "ui/Unit1.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstring>

namespace docreg::test {
namespace {

/// A tab that notes every document it is told of.
class RecordingTab : public CardTab {
public:
    QString title() const override { return QStringLiteral("Записи"); }
    // Records each call in order and keeps repeats, so a test can tell a second notice about the
    // same document from no notice at all.
    void showDocument(const std::string& table, std::optional<int64_t> number) override {
        told.emplace_back(table, number);
    }
    // The table name and the document number of each call; the number is empty for a document that
    // has not been saved yet.
    std::vector<std::pair<std::string, std::optional<int64_t>>> told;
};

// Runs each test once per database engine, as the suite's instantiation at the end lists them. The
// helpers reach the card the way a user does, through the main window, and find its controls by
// field name.
class RegistrationCardTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        startProgram();
    }

    // May return null: the EXPECT inside records the failure but lets the test go on, so callers
    // assert on the result before they use it.
    RegistrationCard* openByKeyboard() {
        QTest::keyClick(Form1, Qt::Key_Return, Qt::ControlModifier);
        RegistrationCard* card = Form1->documentMenu->card;
        EXPECT_NE(card, nullptr) << "Ctrl+Enter opens the card";
        if (card)
            showActive(card);
        return card;
    }

    /// The control of `field` on the card's form of the register shown.
    template <typename Control>
    Control* control(RegistrationCard* card, const char* field) {
        // Both registers' forms have controls with the same names, such as "tema", so the search
        // starts at the page now shown and not at the card. The name is the field's name, and the
        // type may be a base class: "tema" is found as a DBEdit and as a QLineEdit.
        auto* found = card->requisites->currentWidget()->findChild<Control*>(QLatin1String(field));
        EXPECT_NE(found, nullptr) << field;
        return found;
    }
};

TEST_P(RegistrationCardTest, TheDocumentMenuComesAfterTheReportsAndOpensTheCardOfTheActiveRegister) {
    QList<QAction*> items = Form1->menuBar()->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[1]->menu(), Form1->reportsMenu->menu);
    EXPECT_EQ(items[2]->menu(), Form1->documentMenu->menu);
    EXPECT_EQ(items[2]->text(), QStringLiteral("&Документ"));
    EXPECT_EQ(Form1->documentMenu->cardAction->text(), QStringLiteral("&Карточка…"));

    RegistrationCard* card = openByKeyboard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Регистрационная карточка"));
    EXPECT_EQ(card->tabs->tabText(0), QStringLiteral("&Реквизиты"));
    EXPECT_EQ(card->table(), "vhod");
    EXPECT_EQ(card->documentNumber(), kMixed);
    EXPECT_EQ(control<DBEdit>(card, "tema")->text(), QStringLiteral("Первый"));
    EXPECT_EQ(control<DBMemo>(card, "descr")->toPlainText(), QStringLiteral("Содержание первого"));
    EXPECT_EQ(control<DBLookupComboBox>(card, "Source")->currentText(), QStringLiteral("ООО «Вектор»"));
    EXPECT_EQ(control<DBDateEdit>(card, "date_priem")->text(), QStringLiteral("01.03.2026"));
    EXPECT_TRUE(control<DBEdit>(card, "number")->isReadOnly());

    // The pointer stays in use after close(): opening the card again from the other tab shows the
    // same object, now switched to the outgoing register.
    card->close();
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    showActive(Form1);
    Form1->documentMenu->cardAction->trigger();
    EXPECT_EQ(card->table(), "vihod");
    EXPECT_EQ(control<DBEdit>(card, "tema")->text(), QStringLiteral("Ответ"));
    EXPECT_EQ(control<DBLookupComboBox>(card, "Number2_isx")->currentText(), QStringLiteral("2"));
}

TEST_P(RegistrationCardTest, ADoubleClickOnARowIndicatorOpensTheCardOfThatRow) {
    DBGrid* grid = Form1->DBGrid1;
    QHeaderView* indicators = grid->verticalHeader();
    // Section 2 is the third row. The point is the middle of its indicator: half the header's
    // width across, and the section's top plus half its height down.
    QPoint third(indicators->width() / 2, indicators->sectionViewportPosition(2) + indicators->sectionSize(2) / 2);
    // A real double click starts with a plain click at the same spot, so both are sent; the grid's
    // row and the card have to agree afterwards.
    QTest::mouseClick(indicators->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(indicators->viewport(), Qt::LeftButton, {}, third);
    RegistrationCard* card = Form1->documentMenu->card;
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->documentNumber(), DM->ADOTableVhod.fieldByName("number").asInteger());
    // Compared with the dataset's current row, because the card has no row of its own and shows
    // the one the click made current.
    EXPECT_EQ(control<DBEdit>(card, "tema")->text(),
              QString::fromStdString(DM->ADOTableVhod.fieldByName("tema").asString()));
    EXPECT_EQ(grid->currentIndex().row(), 2);
}

TEST_P(RegistrationCardTest, TypedFieldsAreSavedByMovingOffAndEscapeGivesThemUp) {
    RegistrationCard* card = openByKeyboard();
    ASSERT_NE(card, nullptr);
    DBEdit* subject = control<DBEdit>(card, "tema");
    subject->setFocus();
    subject->selectAll();
    typeText(subject, QStringLiteral("Тема с карточки"));
    // Typing alone puts the shared dataset into Edit. Nothing is written to the database until the
    // row is posted, which is why Escape can still bring the old subject back.
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);
    EXPECT_EQ(Form1->DBEdit2->text(), QStringLiteral("Тема с карточки")) << "the main window's row is the card's";
    QTest::keyClick(subject, Qt::Key_Escape);
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Browse);
    EXPECT_EQ(subject->text(), QStringLiteral("Первый"));
    EXPECT_TRUE(card->isVisible()) << "Escape gave up the edit; only a second one closes the card";
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 1"), "Первый");

    // Two fields are changed before the row is left, to show that one move saves both of them.
    DBDateEdit* date = control<DBDateEdit>(card, "date_control");
    date->setFocus();
    date->selectAll();
    typeText(date, QStringLiteral("31.12.2026"));
    subject->setFocus();
    subject->selectAll();
    typeText(subject, QStringLiteral("Тема с карточки"));
    // Moving to the next row posts the pending edit first; no separate press of the Post button is
    // needed.
    QTest::mouseClick(card->navigator->button(DBNavigator::Next), Qt::LeftButton);
    EXPECT_TRUE(boxes.errors().empty()) << boxes.errors().front().toStdString();
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 1"), "Тема с карточки");
    EXPECT_EQ(databaseText("SELECT date_control FROM vhod WHERE number = 1").substr(0, 10), "2026-12-31");

    // The move has already saved the row, so no edit is pending and this single Escape closes the
    // card.
    QTest::keyClick(subject, Qt::Key_Escape);
    EXPECT_FALSE(card->isVisible());
}

TEST_P(RegistrationCardTest, AMistypedDateIsRefusedAndKeepsTheRowUntilCorrected) {
    RegistrationCard* card = openByKeyboard();
    ASSERT_NE(card, nullptr);
    DBDateEdit* date = control<DBDateEdit>(card, "date_priem");
    date->setFocus();
    date->selectAll();
    // Has the right form but names a day that does not exist, so it can only be refused as a
    // value.
    typeText(date, QStringLiteral("31.02.2026"));
    // Next has to save the row before it can leave it. The refused date therefore stops the move
    // as well, and the card stays on the same document with the typed text in place.
    QTest::mouseClick(card->navigator->button(DBNavigator::Next), Qt::LeftButton);
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("31.02.2026"))) << boxes.errors()[0].toStdString();
    EXPECT_EQ(card->documentNumber(), kMixed) << "the row was not left";
    EXPECT_EQ(date->text(), QStringLiteral("31.02.2026")) << "the text stays to be corrected";
    date->selectAll();
    typeText(date, QStringLiteral("28.02.2026"));
    QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
    // The count is still the one error from before, so the corrected date was saved without a new
    // complaint.
    EXPECT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(databaseText("SELECT date_priem FROM vhod WHERE number = 1").substr(0, 10), "2026-02-28");
}

TEST_P(RegistrationCardTest, ALookupChosenOnTheCardWritesItsKey) {
    RegistrationCard* card = openByKeyboard();
    ASSERT_NE(card, nullptr);
    DBLookupComboBox* sender = control<DBLookupComboBox>(card, "Source");
    sender->setFocus();
    int choice = sender->findText(QStringLiteral("Администрация"));
    ASSERT_GE(choice, 0);
    sender->setCurrentIndex(choice);
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the
    // test emits it by hand. The dataset goes into Edit in response.
    Q_EMIT sender->activated(choice);
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);
    QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
    EXPECT_TRUE(boxes.errors().empty());
    // The list shows names, but the document stores the key of the chosen entry, here 2.
    EXPECT_EQ(databaseInteger("SELECT id_source FROM vhod WHERE number = 1"), 2);
}

TEST_P(RegistrationCardTest, EveryFieldOfTheCardIsSavedFromItsControlInEachRegister) {
    seat->execute("INSERT INTO access_mark (name) VALUES ('Для служебного пользования')");
    seat->execute("INSERT INTO nomenclature (case_index, title) VALUES ('01-12', 'Переписка')");
    // The entries were inserted by SQL, so the lookup datasets must be read again before the
    // card's lists can offer them.
    DM->ADOTableAccessMark.refresh();
    DM->ADOTableNomenclature.refresh();
    struct Typed {
        const char* field;
        QString text;
        const char* stored; ///< as the database holds it
    };
    // Fields that both registers' cards have; the two arrays below add those of one register only.
    const Typed common[] = {
        {"signed_by", QStringLiteral("Орлов В. А."), "Орлов В. А."},
        {"sheets", QStringLiteral("12"), "12"},
        {"attachments", QStringLiteral("2"), "2"},
        {"resolution_author", QStringLiteral("Директор"), "Директор"},
        {"resolution_date", QStringLiteral("02.03.2026"), "2026-03-02"},
    };
    const Typed incoming[] = {
        {"sender_number", QStringLiteral("15/7-к"), "15/7-к"},
        {"sender_date", QStringLiteral("27.02.2026"), "2026-02-27"},
        {"attachment_sheets", QStringLiteral("5"), "5"},
    };
    const Typed outgoing[] = {{"addressee", QStringLiteral("ООО «Вектор»"), "ООО «Вектор»"}};
    struct Register {
        QWidget* tab;
        const char* table;
        std::vector<Typed> own;
    };
    for (const Register& reg : {Register{Form1->TabSheet1, "vhod", {std::begin(incoming), std::end(incoming)}},
                                Register{Form1->TabSheet2, "vihod", {std::begin(outgoing), std::end(outgoing)}}}) {
        SCOPED_TRACE(reg.table);
        Form1->PageControl1->setCurrentWidget(reg.tab);
        // openCard() follows the tab just selected, so the tab has to be switched first.
        Form1->documentMenu->openCard();
        RegistrationCard* card = Form1->documentMenu->card;
        showActive(card);
        std::vector<Typed> fields(std::begin(common), std::end(common));
        fields.insert(fields.end(), reg.own.begin(), reg.own.end());
        for (const Typed& typed : fields) {
            // Plain and date fields can share this loop because both are found as QLineEdit. The
            // memo and the lookups are different widgets and are filled separately below.
            auto* box = control<QLineEdit>(card, typed.field);
            ASSERT_NE(box, nullptr);
            box->setFocus();
            box->selectAll();
            typeText(box, typed.text);
        }
        auto* resolution = control<DBMemo>(card, "resolution");
        resolution->setFocus();
        typeText(resolution, QStringLiteral("Подготовить ответ"));
        // Picks the last entry of each list: the access mark and the case inserted above, and the
        // executor whose key equals kSeededExecutors.
        for (const char* lookup : {"AccessMark", "CaseIndex", "ControllerFIO"}) {
            auto* box = control<DBLookupComboBox>(card, lookup);
            box->setFocus();
            ASSERT_GT(box->count(), 0) << lookup;
            box->setCurrentIndex(box->count() - 1);
            Q_EMIT box->activated(box->count() - 1);
        }
        QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
        ASSERT_TRUE(boxes.errors().empty()) << boxes.errors().front().toStdString();
        std::string row = " FROM " + std::string(reg.table) + " WHERE number = 1";
        // The stored text is cut to the length of the expected one, so a date that comes back with
        // a time still matches: for "2026-03-02" the first ten characters are compared. Both
        // lengths are in bytes, which keeps Cyrillic text consistent.
        for (const Typed& typed : fields)
            EXPECT_EQ(databaseText("SELECT " + std::string(typed.field) + row).substr(0, std::strlen(typed.stored)),
                      typed.stored)
                << typed.field;
        EXPECT_EQ(databaseText("SELECT resolution" + row), "Подготовить ответ");
        // Cuts the WHERE part off row to make room for a join. For the incoming register the
        // result reads "SELECT a.name FROM vhod d JOIN access_mark a" and so on, which checks the
        // key by the name it leads to.
        EXPECT_EQ(databaseText("SELECT a.name" + row.substr(0, row.find(" WHERE")) +
                               " d JOIN access_mark a ON a.number = d.id_access WHERE d.number = 1"),
                  "Для служебного пользования");
        EXPECT_EQ(databaseText("SELECT c.case_index" + row.substr(0, row.find(" WHERE")) +
                               " d JOIN nomenclature c ON c.number = d.id_case WHERE d.number = 1"),
                  "01-12");
        EXPECT_EQ(databaseInteger("SELECT id_controller" + row), kSeededExecutors);
        card->close();
    }
}

TEST_P(RegistrationCardTest, TheCardsListsAddAnEntryTheCardOffersAndKeepOneInUse) {
    seat->execute("INSERT INTO access_mark (name) VALUES ('Коммерческая тайна')");
    // Puts the mark to use in one document, so that deleting it has to be refused and the message
    // has exactly one document to count.
    seat->execute("UPDATE vhod SET id_access = 1 WHERE number = ?", {Value::integer(kDone)});
    DM->ADOTableAccessMark.refresh();
    bool ran = false;
    // The form is modal, so trigger() below does not return until it is closed. The whole session
    // with the form is therefore queued beforehand, and its last step presses the close button.
    QTimer::singleShot(0, [&] {
        CardListsForm* lists = Form1->documentMenu->cardLists;
        showActive(lists);
        EXPECT_EQ(lists->windowTitle(), QStringLiteral("Справочники карточки"));
        EXPECT_TRUE(lists->isModal());
        DBGrid* marks = lists->accessMarks;
        clickCell(marks, 0, 0);
        // The answer is prepared before the key press, because the confirmation box opens and
        // waits for its answer within it.
        boxes.answerNext(QMessageBox::Ok);
        QTest::keyClick(marks, Qt::Key_Delete, Qt::ControlModifier);
        marks->setFocus();
        QTest::keyClick(marks, Qt::Key_Insert);
        // After Insert the new row is the current one, so its position is asked for and not
        // assumed.
        typeIntoCell(marks, marks->currentIndex().row(), 0, QStringLiteral("Для служебного пользования"));
        QTest::mouseClick(lists->accessMarksNavigator->button(DBNavigator::Post), Qt::LeftButton);

        lists->pages->setCurrentIndex(1);
        DBGrid* cases = lists->nomenclature;
        cases->setFocus();
        QTest::keyClick(cases, Qt::Key_Insert);
        typeIntoCell(cases, cases->currentIndex().row(), columnOf(cases, "case_index"), QStringLiteral("02-05"));
        typeIntoCell(cases, cases->currentIndex().row(), columnOf(cases, "title"), QStringLiteral("Приказы"));
        typeIntoCell(cases, cases->currentIndex().row(), columnOf(cases, "case_year"), QStringLiteral("2026"));
        QTest::mouseClick(lists->nomenclatureNavigator->button(DBNavigator::Post), Qt::LeftButton);
        // Set near the end of the lambda, so the outer test goes on to its checks only if the form
        // was really shown and worked through.
        ran = true;
        QTest::mouseClick(lists->closeButton, Qt::LeftButton);
    });
    Form1->documentMenu->cardListsAction->trigger();
    ASSERT_TRUE(ran);
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(boxes.errors()[0],
              QStringLiteral("Запись «Коммерческая тайна» нельзя удалить: она указана в 1 документе. "
                             "Сначала выберите в этих документах другое значение или удалите их."));
    // The mark that was kept and the one just added: the refused deletion removed nothing.
    EXPECT_EQ(databaseRowCount("access_mark"), 2);
    EXPECT_EQ(databaseText("SELECT title FROM nomenclature WHERE case_index = '02-05' AND case_year = 2026"),
              "Приказы");

    showActive(Form1);
    RegistrationCard* card = openByKeyboard();
    ASSERT_NE(card, nullptr);
    auto* mark = control<DBLookupComboBox>(card, "AccessMark");
    mark->setFocus();
    // No refresh() is called here, unlike in the tests that insert entries by SQL: what the form
    // saved must reach the card's lists by itself.
    EXPECT_GE(mark->findText(QStringLiteral("Для служебного пользования")), 0) << "offered at once";
    auto* dossier = control<DBLookupComboBox>(card, "CaseIndex");
    dossier->setFocus();
    EXPECT_GE(dossier->findText(QStringLiteral("02-05")), 0);
}

TEST_P(RegistrationCardTest, ALetterRegisteredAgainIsNamedBeforeTheSaveAndSavedOnlyIfTheClerkSaysSo) {
    // Gives the existing letter a sender's number and date, which together with the sender are
    // what the new letter below repeats. The index is set so that the question has something to
    // name the letter by.
    seat->execute("UPDATE vhod SET sender_number = '15/7', sender_date = '2026-02-27', reg_index = 'Вх-2026/0001' "
                  "WHERE number = ?",
                  {Value::integer(kMixed)});
    DM->ADOTableVhod.refresh();
    RegistrationCard* card = openByKeyboard();
    ASSERT_NE(card, nullptr);
    int64_t before = databaseRowCount("vhod");
    QTest::mouseClick(card->navigator->button(DBNavigator::Insert), Qt::LeftButton);
    auto* sender = control<DBLookupComboBox>(card, "Source");
    sender->setFocus();
    int vector = sender->findText(QStringLiteral("ООО «Вектор»"));
    ASSERT_GE(vector, 0);
    sender->setCurrentIndex(vector);
    Q_EMIT sender->activated(vector);
    for (auto [field, text] :
         {std::pair{"sender_number", QStringLiteral("15/7")}, std::pair{"sender_date", QStringLiteral("27.02.2026")},
          std::pair{"tema", QStringLiteral("Повторное письмо")}}) {
        auto* box = control<QLineEdit>(card, field);
        box->setFocus();
        typeText(box, text);
    }
    QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
    // No answer was prepared, and the question then counts as declined: the row is not written and
    // stays in Insert with what was typed.
    ASSERT_EQ(boxes.questionCount(), 1);
    const QString question = boxes.boxes().back().text;
    EXPECT_TRUE(question.contains(QStringLiteral("Вх-2026/0001 от 01.03.2026"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("исходящий номер и дата"))) << question.toStdString();
    EXPECT_TRUE(boxes.errors().empty()) << "declining is no error";
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Insert) << "left as typed";
    EXPECT_EQ(databaseRowCount("vhod"), before);

    // The same row is posted again without retyping. The question comes up a second time, and with
    // Yes the letter is added although it repeats the first.
    boxes.answerNext(QMessageBox::Yes);
    QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
    EXPECT_EQ(boxes.questionCount(), 2);
    EXPECT_TRUE(boxes.errors().empty());
    EXPECT_EQ(databaseRowCount("vhod"), before + 1);

    // A letter of another number is no question.
    QTest::mouseClick(card->navigator->button(DBNavigator::Insert), Qt::LeftButton);
    auto* subject = control<QLineEdit>(card, "tema");
    subject->setFocus();
    typeText(subject, QStringLiteral("Другое письмо"));
    QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
    // questionCount() adds up over the test, so an unchanged 2 means that this post asked nothing.
    EXPECT_EQ(boxes.questionCount(), 2);
    EXPECT_EQ(databaseRowCount("vhod"), before + 2);
}

TEST_P(RegistrationCardTest, AnIndexCorrectedByHandStaysUniqueInItsRegister) {
    // The same index goes to document 1 of both registers, so either tab has a clash to run into.
    for (const char* table : {"vhod", "vihod"})
        seat->execute("UPDATE " + std::string(table) + " SET reg_index = 'Вх-2026/0001' WHERE number = ?",
                      {Value::integer(kMixed)});
    for (QWidget* tab : {Form1->TabSheet1, Form1->TabSheet2}) {
        Form1->PageControl1->setCurrentWidget(tab);
        Dataset& documents = tab == Form1->TabSheet1 ? DM->ADOTableVhod : DM->ADOTableVihod;
        documents.refresh();
        // Moves to another document than the one holding the index, since the clash has to come
        // from a different row.
        ASSERT_TRUE(documents.locate("number", std::to_string(kSingleOpen)));
        Form1->documentMenu->openCard();
        RegistrationCard* card = Form1->documentMenu->card;
        showActive(card);
        SCOPED_TRACE(card->table());
        // Errors of the previous pass are dropped, so that the count of one below holds for each
        // tab.
        boxes.clear();
        auto* index = control<DBEdit>(card, "reg_index");
        index->setFocus();
        typeText(index, QStringLiteral("Вх-2026/0001"));
        QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
        ASSERT_EQ(boxes.errors().size(), 1u);
        EXPECT_EQ(boxes.errors()[0], QStringLiteral("Индекс «Вх-2026/0001» уже дан документу № 1: у каждого документа "
                                                    "он свой."));
        EXPECT_EQ(documents.state(), DatasetState::Edit) << "kept to be corrected";
        index->selectAll();
        typeText(index, QStringLiteral("Вх-2026/0001-а"));
        QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
        EXPECT_EQ(boxes.errors().size(), 1u);
        // The second pass saves "Вх-2026/0001-а" in the outgoing register although the first has
        // already stored it in the incoming one: an index must be unique within its register, not
        // across both.
        EXPECT_EQ(databaseText("SELECT reg_index FROM " + card->table() + " WHERE number = 2"), "Вх-2026/0001-а");
        card->close();
    }
}

TEST_P(RegistrationCardTest, AnAddedTabIsToldTheDocumentShownAndEachChangeOfIt) {
    RegistrationCard* card = openByKeyboard();
    ASSERT_NE(card, nullptr);
    auto* tab = new RecordingTab;
    card->addTab(tab);
    EXPECT_EQ(card->tabs->tabText(card->tabs->count() - 1), QStringLiteral("Записи")) << "after the others";
    using Told = std::pair<std::string, std::optional<int64_t>>;
    // Exactly one entry: adding a tab reports the current document right away, without waiting for
    // the next change.
    ASSERT_EQ(tab->told, (std::vector<Told>{{"vhod", kMixed}})) << "told at once";

    QTest::mouseClick(card->navigator->button(DBNavigator::Next), Qt::LeftButton);
    // Lets notices waiting in the event loop reach the tab before the check; the later steps do
    // the same after each change of the dataset.
    QCoreApplication::processEvents();
    int64_t second = DM->ADOTableVhod.fieldByName("number").asInteger();
    EXPECT_NE(second, kMixed);
    ASSERT_EQ(tab->told.back(), (Told{"vhod", second}));

    size_t before = tab->told.size();
    // Announces changed values while the document stays the same. The card has to notice that
    // table and number are as before and leave its tabs alone.
    DM->ADOTableVhod.announceValuesChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->told.size(), before) << "told again only when the document changes";

    QTest::mouseClick(card->navigator->button(DBNavigator::Insert), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->told.back(), (Told{"vhod", std::nullopt})) << "a new document has no number yet";
    DBEdit* subject = control<DBEdit>(card, "tema");
    subject->setFocus();
    typeText(subject, QStringLiteral("Новый с карточки"));
    QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.errors().empty());
    // Looked up by subject to prove that the row was saved, because the card no longer shows it
    // after the save.
    int64_t added = databaseInteger("SELECT number FROM vhod WHERE tema = 'Новый с карточки'");
    ASSERT_GT(added, 0);
    // The saved register reopens on its first row, as after a save in the grid; the card and its tabs follow it.
    EXPECT_EQ(card->documentNumber(), DM->ADOTableVhod.fieldByName("number").asInteger());
    EXPECT_EQ(tab->told.back(), (Told{"vhod", card->documentNumber()}));

    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    Form1->documentMenu->openCard();
    // Changing the register counts as a change of document too, since the table is part of what a
    // tab is told.
    EXPECT_EQ(tab->told.back(), (Told{"vihod", DM->ADOTableVihod.fieldByName("number").asInteger()}));
}

TEST_P(RegistrationCardTest, AnotherDesksChangeToTheSameDocumentIsRefusedAndRefreshedAsInTheGrid) {
    RegistrationCard* card = openByKeyboard();
    ASSERT_NE(card, nullptr);
    DBEdit* subject = control<DBEdit>(card, "tema");
    subject->setFocus();
    subject->selectAll();
    typeText(subject, QStringLiteral("Тема клерка"));
    DBMemo* content = control<DBMemo>(card, "descr");
    // Comes after the clerk has begun typing, so the pending edit rests on values that are now out
    // of date. One of the two fields was changed at both desks, the other only here.
    seat->execute("UPDATE vhod SET descr = 'Содержание другого места', tema = 'Тема другого места' WHERE number = 1");

    QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_TRUE(boxes.errors()[0].startsWith(QStringLiteral("Row cannot be located for updating.")))
        << boxes.errors()[0].toStdString();
    EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("Поле «Тема» изменили вы оба")))
        << boxes.errors()[0].toStdString();
    // A refused save does not throw away what the clerk typed; that happens only with the refresh
    // below.
    EXPECT_EQ(subject->text(), QStringLiteral("Тема клерка"));

    // Gives up the pending edit and reads the row again, so both fields now show what the other
    // desk saved.
    QTest::mouseClick(card->navigator->button(DBNavigator::Refresh), Qt::LeftButton);
    EXPECT_EQ(content->toPlainText(), QStringLiteral("Содержание другого места")) << "changed there only";
    EXPECT_EQ(subject->text(), QStringLiteral("Тема другого места")) << "changed at both: theirs";
    subject->setFocus();
    subject->selectAll();
    typeText(subject, QStringLiteral("Тема клерка"));
    // The edit now starts from the current row, so the same text that was refused before is
    // accepted. The other desk's content survives, as the last check shows.
    QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
    EXPECT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 1"), "Тема клерка");
    EXPECT_EQ(databaseText("SELECT descr FROM vhod WHERE number = 1"), "Содержание другого места");
}

// Without this the TEST_P bodies above would not run at all; engineTestName supplies the suffix
// that tells the runs apart.
INSTANTIATE_TEST_SUITE_P(Engines, RegistrationCardTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
