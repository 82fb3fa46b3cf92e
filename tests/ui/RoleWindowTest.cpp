// The windows as a reader, a clerk and an administrator on a server: what the role may not do is disabled, saying
// why, and a statement the server refuses anyway shows in the error box what right is missing, the typing kept.
#include "tests/ui/UiFixture.h"

#include "store/ServerRights.h"
#include "store/Unit3.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/DocumentMenu.h"
#include "ui/NumberingForm.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fstream>

namespace docreg::test {
namespace {

// Runs the program's windows under a server login of its own, whose role each case picks. SetUp
// creates the login over seat; startAs then grants the role, writes the login into options.ini and
// starts the program, so a case calls it before touching Form1 or SpravForm. Afterwards seat still
// works beside the program, which lets a case change the login's rights behind the open windows.
// TearDown drops the login again.
class RoleWindowTest : public ServerProgramTest {
protected:
    void SetUp() override {
        ServerProgramTest::SetUp();
        // A skip in the base's SetUp ends only that function, so this one has to stop by itself
        // before it uses seat.
        if (IsSkipped())
            return;
        // PostgreSQL roles belong to the whole server, not to one database, so the name is built
        // from the database's: "t1" gives "t1_desk". It goes unquoted into the statements, which
        // needs a plain lower-case identifier.
        user = firstColumn(*seat, "SELECT current_database()::text").at(0) + "_desk";
        seat->execute("CREATE ROLE " + user + " LOGIN");
    }

    void TearDown() override {
        ProgramTest::TearDown();
        // A case that ended before it had seat has no role to drop.
        if (seat)
            seat->execute("DROP ROLE IF EXISTS " + user);
    }

    /// Starts the program as the desk's user with `role`.
    void startAs(Role role) {
        // Granted before the start, so that the windows come up with this role's limits.
        grantRole(*seat, user, role);
        std::string text = database->connectionString();
        // "User ID=" is 8 characters long, so start is the first character of its value: "User
        // ID=abc;X=1" becomes "User ID=t1_desk;X=1". If no semicolon follows, the replacement runs
        // to the end of the text. The connection string must contain the key spelled exactly so.
        size_t start = text.find("User ID=") + 8;
        text.replace(start, text.find(';', start) - start, user);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before startProgram.
        std::ofstream(database->dir() / "options.ini") << "[Options]\nConnectionString=" << text << "\n";
        startProgram();
    }

    // Callers run this over several controls in a loop, so `what` goes into the message to tell
    // which kind failed.
    static void expectLimited(QWidget* widget, const QString& role, const char* what) {
        EXPECT_FALSE(widget->isEnabled()) << what;
        EXPECT_TRUE(widget->toolTip().contains(role)) << what << ": " << widget->toolTip().toStdString();
    }

    /// "Нумерация…" disabled, its tool tip naming the role and who sets the rules, shown by its menu.
    void expectNumberingLocked(const QString& role) {
        QAction* numbering = Form1->documentMenu->numberingAction;
        EXPECT_FALSE(numbering->isEnabled());
        EXPECT_TRUE(numbering->toolTip().contains(role)) << numbering->toolTip().toStdString();
        EXPECT_TRUE(numbering->toolTip().contains(QStringLiteral("правила нумерации меняет только администратор")))
            << numbering->toolTip().toStdString();
        // QMenu does not show its actions' tool tips by default; without this setting the user
        // would never see the reason checked above.
        EXPECT_TRUE(Form1->documentMenu->menu->toolTipsVisible());
    }

    std::string user;
};

TEST_F(RoleWindowTest, AReaderSeesEverythingAndCanChangeNothing) {
    startAs(Role::Reader);
    const QString reader = QStringLiteral("«Читатель»");
    for (DBNavigator* navigator : {Form1->DBNavigator1, Form1->DBNavigator2, SpravForm->DBNavigator1}) {
        for (DBNavigator::Button button : {DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit})
            expectLimited(navigator->button(button), reader, "a navigator's button");
        EXPECT_TRUE(navigator->button(DBNavigator::Next)->isEnabled()) << "moving stays";
    }
    for (QPushButton* button : {Form1->Button1, Form1->Button2, Form1->Button3, Form1->Button4})
        expectLimited(button, reader, "an assignment button");
    EXPECT_TRUE(Form1->DBEdit2->isReadOnly());
    EXPECT_TRUE(Form1->DBEdit2->toolTip().contains(reader));
    QModelIndex cell = Form1->DBGrid1->model()->index(0, columnOf(Form1->DBGrid1, "tema"));
    EXPECT_FALSE(Form1->DBGrid1->model()->flags(cell) & Qt::ItemIsEditable);
    // On an empty grid the cell above would be an invalid index and its flags would prove nothing,
    // so this count also gives that check its weight.
    EXPECT_GT(Form1->DBGrid1->model()->rowCount(), 0) << "the register is read all the same";
    expectNumberingLocked(reader);
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(RoleWindowTest, AClerkEditsDocumentsAndOnlyAddsReferenceEntries) {
    startAs(Role::Clerk);
    EXPECT_TRUE(Form1->DBNavigator1->button(DBNavigator::Insert)->isEnabled());
    EXPECT_TRUE(Form1->DBNavigator1->button(DBNavigator::Edit)->isEnabled());
    EXPECT_TRUE(Form1->Button2->isEnabled());
    EXPECT_FALSE(Form1->DBEdit2->isReadOnly());
    const QString clerk = QStringLiteral("«Регистратор»");
    DBNavigator* entries = SpravForm->DBNavigator1;
    expectLimited(entries->button(DBNavigator::Edit), clerk, "editing an entry");
    expectLimited(entries->button(DBNavigator::Delete), clerk, "deleting one");
    EXPECT_TRUE(entries->button(DBNavigator::Insert)->isEnabled()) << "adding one stays";
    expectNumberingLocked(clerk);
}

// The right is lost between opening the window and saving, so the window still offers the save and
// only the server's answer can stop it.
TEST_F(RoleWindowTest, AnAdministratorSetsTheNumberingAndAClerkRefusedIsToldTheRightToSetIt) {
    startAs(Role::Admin);
    QAction* numbering = Form1->documentMenu->numberingAction;
    ASSERT_TRUE(numbering->isEnabled());
    // The administrator makes the desk's user a clerk while the window is open.
    bool ran = false;
    // trigger() below does not return until the numbering window is closed. The zero timer is
    // therefore set first and fires inside the window's own event loop; reject() at its end closes
    // the window and lets the case go on.
    QTimer::singleShot(0, [&] {
        NumberingForm* form = Form1->documentMenu->numbering;
        grantRole(*seat, user, Role::Clerk);
        form->rules[0].templateBox->setText(QStringLiteral("Вх-{N}"));
        ran = true;
        QTest::mouseClick(form->saveButton, Qt::LeftButton);
        ASSERT_EQ(boxes.errors().size(), 1u);
        EXPECT_TRUE(boxes.errors()[0].startsWith(
            QStringLiteral("Сервер отказал: у вашей роли нет права изменять правила нумерации")))
            << boxes.errors()[0].toStdString();
        EXPECT_TRUE(form->isVisible()) << "the window stays open with what was typed";
        EXPECT_EQ(form->rules[0].templateBox->text(), QStringLiteral("Вх-{N}"));
        form->reject();
    });
    numbering->trigger();
    // Without this, a window that never opened would pass over all the checks in the timer
    // unnoticed.
    ASSERT_TRUE(ran);
    // Looks for the very template typed above: the refused save must have left no trace of it.
    EXPECT_EQ(databaseText("SELECT count(*) FROM numbering WHERE template = 'Вх-{N}'"), "0");
}

TEST_F(RoleWindowTest, ARefusalByTheServerSaysWhatRightIsMissingAndKeepsTheTyping) {
    startAs(Role::Clerk);
    // The administrator takes the role away while the desk works.
    revokeRoles(*seat, user);
    // The program started with the clerk's rights, so the field still accepts typing after the
    // role is gone. Selecting everything makes the typed text replace the old subject instead of
    // adding to it.
    Form1->DBEdit2->setFocus();
    Form1->DBEdit2->selectAll();
    typeText(Form1->DBEdit2, QStringLiteral("Правка без права"));
    QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Post), Qt::LeftButton);
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_TRUE(boxes.errors()[0].startsWith(
        QStringLiteral("Сервер отказал: у вашей роли нет права изменять документы и поручения")))
        << boxes.errors()[0].toStdString();
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit) << "the edit stays open";
    EXPECT_EQ(Form1->DBEdit2->text(), QStringLiteral("Правка без права"));
    // The field and the database now differ on purpose: the typing is kept on the screen while the
    // stored subject is the old one.
    EXPECT_EQ(databaseText("SELECT tema FROM vhod WHERE number = 1"), "Первый");
}

} // namespace
} // namespace docreg::test
