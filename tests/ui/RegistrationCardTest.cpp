// The registration card through the real window: opened from the menu, by Ctrl+Enter and from a row indicator, it
// edits the main window's own row and saves and cancels as the grid does, follows the register's current row, tells
// its added tabs which document it shows, and meets another desk's change to the same document as the grid does.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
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
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace docreg::test {
namespace {

/// A tab that notes every document it is told of.
class RecordingTab : public CardTab {
public:
    QString title() const override { return QStringLiteral("Записи"); }
    void showDocument(const std::string& table, std::optional<int64_t> number) override {
        told.emplace_back(table, number);
    }
    std::vector<std::pair<std::string, std::optional<int64_t>>> told;
};

class RegistrationCardTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        startProgram();
    }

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
    QPoint third(indicators->width() / 2, indicators->sectionViewportPosition(2) + indicators->sectionSize(2) / 2);
    QTest::mouseClick(indicators->viewport(), Qt::LeftButton, {}, third);
    QTest::mouseDClick(indicators->viewport(), Qt::LeftButton, {}, third);
    RegistrationCard* card = Form1->documentMenu->card;
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->documentNumber(), DM->ADOTableVhod.fieldByName("number").asInteger());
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
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);
    EXPECT_EQ(Form1->DBEdit2->text(), QStringLiteral("Тема с карточки")) << "the main window's row is the card's";
    QTest::keyClick(subject, Qt::Key_Escape);
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Browse);
    EXPECT_EQ(subject->text(), QStringLiteral("Первый"));
    EXPECT_TRUE(card->isVisible()) << "Escape gave up the edit; only a second one closes the card";
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 1"), "Первый");

    DBDateEdit* date = control<DBDateEdit>(card, "date_control");
    date->setFocus();
    date->selectAll();
    typeText(date, QStringLiteral("31.12.2026"));
    subject->setFocus();
    subject->selectAll();
    typeText(subject, QStringLiteral("Тема с карточки"));
    QTest::mouseClick(card->navigator->button(DBNavigator::Next), Qt::LeftButton);
    EXPECT_TRUE(boxes.errors().empty()) << boxes.errors().front().toStdString();
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 1"), "Тема с карточки");
    EXPECT_EQ(databaseText("SELECT date_control FROM vhod WHERE number = 1").substr(0, 10), "2026-12-31");

    QTest::keyClick(subject, Qt::Key_Escape);
    EXPECT_FALSE(card->isVisible());
}

TEST_P(RegistrationCardTest, AMistypedDateIsRefusedAndKeepsTheRowUntilCorrected) {
    RegistrationCard* card = openByKeyboard();
    ASSERT_NE(card, nullptr);
    DBDateEdit* date = control<DBDateEdit>(card, "date_priem");
    date->setFocus();
    date->selectAll();
    typeText(date, QStringLiteral("31.02.2026"));
    QTest::mouseClick(card->navigator->button(DBNavigator::Next), Qt::LeftButton);
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("31.02.2026"))) << boxes.errors()[0].toStdString();
    EXPECT_EQ(card->documentNumber(), kMixed) << "the row was not left";
    EXPECT_EQ(date->text(), QStringLiteral("31.02.2026")) << "the text stays to be corrected";
    date->selectAll();
    typeText(date, QStringLiteral("28.02.2026"));
    QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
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
    Q_EMIT sender->activated(choice);
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);
    QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
    EXPECT_TRUE(boxes.errors().empty());
    EXPECT_EQ(databaseInteger("SELECT id_source FROM vhod WHERE number = 1"), 2);
}

TEST_P(RegistrationCardTest, AnAddedTabIsToldTheDocumentShownAndEachChangeOfIt) {
    RegistrationCard* card = openByKeyboard();
    ASSERT_NE(card, nullptr);
    auto* tab = new RecordingTab;
    card->addTab(tab);
    EXPECT_EQ(card->tabs->tabText(card->tabs->count() - 1), QStringLiteral("Записи")) << "after the others";
    using Told = std::pair<std::string, std::optional<int64_t>>;
    ASSERT_EQ(tab->told, (std::vector<Told>{{"vhod", kMixed}})) << "told at once";

    QTest::mouseClick(card->navigator->button(DBNavigator::Next), Qt::LeftButton);
    QCoreApplication::processEvents();
    int64_t second = DM->ADOTableVhod.fieldByName("number").asInteger();
    EXPECT_NE(second, kMixed);
    ASSERT_EQ(tab->told.back(), (Told{"vhod", second}));

    size_t before = tab->told.size();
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
    int64_t added = databaseInteger("SELECT number FROM vhod WHERE tema = 'Новый с карточки'");
    ASSERT_GT(added, 0);
    // The saved register reopens on its first row, as after a save in the grid; the card and its tabs follow it.
    EXPECT_EQ(card->documentNumber(), DM->ADOTableVhod.fieldByName("number").asInteger());
    EXPECT_EQ(tab->told.back(), (Told{"vhod", card->documentNumber()}));

    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    Form1->documentMenu->openCard();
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
    seat->execute("UPDATE vhod SET descr = 'Содержание другого места', tema = 'Тема другого места' WHERE number = 1");

    QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_TRUE(boxes.errors()[0].startsWith(QStringLiteral("Row cannot be located for updating.")))
        << boxes.errors()[0].toStdString();
    EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("Поле «Тема» изменили вы оба")))
        << boxes.errors()[0].toStdString();
    EXPECT_EQ(subject->text(), QStringLiteral("Тема клерка"));

    QTest::mouseClick(card->navigator->button(DBNavigator::Refresh), Qt::LeftButton);
    EXPECT_EQ(content->toPlainText(), QStringLiteral("Содержание другого места")) << "changed there only";
    EXPECT_EQ(subject->text(), QStringLiteral("Тема другого места")) << "changed at both: theirs";
    subject->setFocus();
    subject->selectAll();
    typeText(subject, QStringLiteral("Тема клерка"));
    QTest::mouseClick(card->navigator->button(DBNavigator::Post), Qt::LeftButton);
    EXPECT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 1"), "Тема клерка");
    EXPECT_EQ(databaseText("SELECT descr FROM vhod WHERE number = 1"), "Содержание другого места");
}

INSTANTIATE_TEST_SUITE_P(Engines, RegistrationCardTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
