// The clerk's window on a server whose session is lost or whose document another desk holds locked: the error box
// says what happened in Russian, the typing stays in the window, the connection comes back at the next action and
// the box says so, and saving again stores the document.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBEdit.h"
#include "ui/DBNavigator.h"
#include "ui/ReconnectionNotice.h"
#include "ui/Unit1.h"

#include <QTest>
#include <QToolButton>

#include <chrono>

namespace docreg::test {
namespace {

// Breaks or blocks the program's PostgreSQL session from a second connection, seat, and checks
// what the window shows and what the database holds. Two tests have seat terminate the program's
// backend process; the third has seat keep a row locked in an open transaction. The clerk's next
// click then meets the trouble, and a later click shows the recovery. The counts in boxes add up
// over a test, with errors() leaving out the information box that boxes() includes.
class ServerDeskTest : public ServerProgramTest {
protected:
    int64_t currentNumber() { return DM->ADOTableVhod.fieldByName("number").asInteger(); }
};

TEST_F(ServerDeskTest, ALostConnectionIsSaidTheTypingKeptAndTheNextSaveStoresIt) {
    startProgram();
    const int64_t number = currentNumber();
    typeSubject(QStringLiteral("Тема при обрыве связи"));
    // pg_backend_pid() names the session that runs it, so it must be asked through the program's
    // own connection; asked through seat, the next statement would end seat itself.
    const int64_t session = integerOf(*DM->ADOConnection1.connection(), "SELECT pg_backend_pid()");
    // pg_terminate_backend yields a boolean, so the call is wrapped in a count to give integerOf a
    // number to read.
    integerOf(*seat, "SELECT count(*) FROM (SELECT pg_terminate_backend(?)) t", {Value::integer(session)});

    clickPost();
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(boxes.errors()[0], QStringLiteral("Связь с сервером базы данных прервалась во время сохранения и "
                                                "восстановлена. Сохранение до базы не дошло; введённое вами осталось "
                                                "в окне: сохраните запись ещё раз."));
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].icon, QMessageBox::Information);
    EXPECT_EQ(boxes.boxes()[1].text, QString::fromUtf8(kConnectionBackText));
    EXPECT_EQ(Form1->DBEdit2->text(), QStringLiteral("Тема при обрыве связи"));
    // Read from the database, not the window: the typing is still in the edit field, but the
    // failed save must not have reached the table.
    EXPECT_NE(storedSubject(number), "Тема при обрыве связи");

    clickPost();
    EXPECT_EQ(boxes.boxes().size(), 2u) << "no box more";
    EXPECT_EQ(storedSubject(number), "Тема при обрыве связи");
}

TEST_F(ServerDeskTest, AnActionAfterTheLossConnectsAgainAndShowsWhatOtherDesksSavedMeanwhile) {
    startProgram();
    const int before = DM->ADOTableVhod.recordCount();
    const int64_t session = integerOf(*DM->ADOConnection1.connection(), "SELECT pg_backend_pid()");
    integerOf(*seat, "SELECT count(*) FROM (SELECT pg_terminate_backend(?)) t", {Value::integer(session)});
    // seat has a session of its own, so this insert works while the program's connection is gone.
    seat->execute("INSERT INTO vhod (tema) VALUES ('Сохранён, пока связи не было')");

    // The refresh button meets the lost session; the next click connects again.
    QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Refresh), Qt::LeftButton);
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_TRUE(boxes.errors()[0].startsWith(QStringLiteral("Связь с сервером базы данных прервалась.")))
        << boxes.errors()[0].toStdString();
    QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Last), Qt::LeftButton);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].text, QString::fromUtf8(kConnectionBackText));
    EXPECT_TRUE(DM->ADOTableVhod.active());
    DM->ADOTableVhod.readAllRows();
    // The extra row is the one seat inserted during the loss, so the reconnected table was read
    // anew.
    EXPECT_EQ(DM->ADOTableVhod.recordCount(), before + 1);
    EXPECT_TRUE(DM->ADOTableVhod.locate("tema", "Сохранён, пока связи не было"));
}

TEST_F(ServerDeskTest, ADocumentLockedAtAnotherDeskIsSaidSoWithinTheLockWaitAndSavedOnceReleased) {
    startProgram();
    const int64_t number = currentNumber();
    typeSubject(QStringLiteral("Тема при блокировке"));
    // PostgreSQL keeps a row lock until its transaction ends, so the document stays locked until
    // the rollback further down.
    seat->beginTransaction();
    ASSERT_TRUE(seat->lockRow("vhod", "number", Value::integer(number)));

    auto start = std::chrono::steady_clock::now();
    clickPost();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_TRUE(boxes.errors()[0].startsWith(QStringLiteral("Документ сейчас изменяется на другом рабочем месте")))
        << boxes.errors()[0].toStdString();
    // seat lets go of the lock only after clickPost has returned, so a save that waited without
    // limit would hang the test here.
    EXPECT_LT(waited, 8.0);
    EXPECT_EQ(Form1->DBEdit2->text(), QStringLiteral("Тема при блокировке"));
    // Still in edit, so the second click on Post can send the same typing without it being entered
    // again.
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);

    seat->rollback();
    clickPost();
    // Still the one error from the first attempt: the successful save added none.
    EXPECT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(storedSubject(number), "Тема при блокировке");
}

} // namespace
} // namespace docreg::test
