// Other desks' changes in the open main window: within a second and a half with LiveRefresh=1, on both engines,
// in place, the row being typed in left alone, the current row and the scroll position kept; with the option
// absent, only at a reopen; on a server, a lost connection said once and made again in the background.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/ReconnectionNotice.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <fstream>
#include <functional>
#include <optional>

namespace docreg::test {
namespace {

/// Lets the event loop run until `done` holds or `milliseconds` pass; the time it took, or nothing.
std::optional<qint64> millisecondsUntil(const std::function<bool()>& done, int milliseconds) {
    // The condition is tried before the clock is read, so one that already holds succeeds even
    // with a limit of 0. The waits of 10 ms run the event loop, which lets the window's timers and
    // notifications arrive between tries.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return std::nullopt;
        QTest::qWait(10);
    }
    return clock.elapsed();
}

// In milliseconds: the limit for timeToShow(), and the base of the longer wait after which the
// test without the option expects no change.
constexpr int kShownWithin = 1500;

/// The seed data set on each engine, and the program started on it by the test, with or without LiveRefresh=1.
class LiveRefreshTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // The program is left to start(), so that a test can put rows into the database before the
        // main window opens on it.
        database = std::make_unique<DocumentDatabase>(GetParam());
        otherDesk = database->connect();
    }
    void TearDown() override {
        // The program goes before the working directory it runs in. The members left are destroyed
        // in reverse order of declaration, so the other desk's connection closes before its
        // database goes.
        program.reset();
        workingDirectory.reset();
    }

    void start(bool liveRefresh) {
        database->writeOptions();
        // The line is appended, which keeps what writeOptions() wrote. The temporary stream closes
        // at the end of the statement, so the option is on disk before the program starts below.
        if (liveRefresh)
            std::ofstream(database->dir() / "options.ini", std::ios::app) << "LiveRefresh=1\n";
        workingDirectory = std::make_unique<WorkingDirectory>(database->dir());
        program = std::make_unique<Program>();
        showActive(Form1);
    }

    /// The subject the incoming grid shows in `row`.
    QString subjectAt(int row) { return cellText(Form1->DBGrid1, row, columnOf(Form1->DBGrid1, "tema")); }
    QString numberAt(int row) { return cellText(Form1->DBGrid1, row, columnOf(Form1->DBGrid1, "number")); }

    // The update goes through the other desk's own connection and touches nothing in DM, so the
    // main window can learn of it only from the database.
    void setSubject(int64_t document, const std::string& subject) {
        otherDesk->execute("UPDATE vhod SET tema = ? WHERE number = ?",
                           {Value::text(subject), Value::integer(document)});
    }

    /// How long the main window took to show another desk's change, or nothing when it did not within the limit.
    std::optional<qint64> timeToShow(const std::function<bool()>& shown) {
        // The time is recorded as a property of the test's result. In a test that waits several
        // times the last successful wait stands, as a repeated key replaces its value.
        std::optional<qint64> took = millisecondsUntil(shown, kShownWithin);
        if (took)
            RecordProperty("milliseconds", static_cast<int>(*took));
        return took;
    }

    // Declared first and therefore destroyed last, so it covers the program from its start to its
    // end.
    BoxRecorder boxes;
    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> otherDesk;
    std::unique_ptr<WorkingDirectory> workingDirectory;
    std::unique_ptr<Program> program;
};

TEST_P(LiveRefreshTest, AnotherDesksChangesShowWithinASecondAndAHalf) {
    start(true);
    DBGrid* documents = Form1->DBGrid1;
    // Row 2 holds document kDone. The assignment added below belongs to that document, which is
    // why it has to be current for DBGrid3 to show it.
    clickCell(documents, 2, columnOf(documents, "tema"));
    ASSERT_EQ(DM->ADOTableVhod.fieldByName("number").asInteger(), kDone);

    setSubject(kSingleOpen, "Правка соседа");
    EXPECT_TRUE(timeToShow([&] { return subjectAt(1) == QStringLiteral("Правка соседа"); }))
        << "still " << subjectAt(1).toStdString();

    int64_t added = insertRow(*otherDesk, "vhod", "tema", {Value::text("Пятый")});
    insertRow(*otherDesk, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
              {Value::integer(kDone), Value::integer(1), Value::text("2026-03-10"), Value::integer(0)});
    // One wait covers both inserts: the register must gain a row and the assignments grid must
    // reach two before the time is up.
    EXPECT_TRUE(timeToShow([&] {
        return documents->model()->rowCount() == kSeededDocuments + 1 && Form1->DBGrid3->model()->rowCount() == 2;
    }));
    // Rows count from 0, so index kSeededDocuments is the row just after the seeded ones.
    EXPECT_EQ(numberAt(kSeededDocuments), QString::number(added));
    EXPECT_EQ(DM->ADOTableVhod.fieldByName("number").asInteger(), kDone) << "the current document stays";
    EXPECT_EQ(documents->currentIndex().row(), 2);

    // The deleted document stands above the current one, so the current document stays the same
    // while its row goes from 2 to 1.
    otherDesk->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(kMixed)});
    EXPECT_TRUE(timeToShow([&] { return documents->model()->rowCount() == kSeededDocuments; }));
    EXPECT_EQ(DM->ADOTableVhod.fieldByName("number").asInteger(), kDone);
    EXPECT_EQ(documents->currentIndex().row(), 1) << "the grid's current row moved up with its document";
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_P(LiveRefreshTest, OffByDefaultAChangeShowsOnlyAtAReopen) {
    start(false);
    setSubject(kSingleOpen, "Правка соседа");
    // That nothing happens can't be polled for, so the test waits out the whole limit and 200 ms
    // more before it looks.
    QTest::qWait(kShownWithin + 200);
    EXPECT_EQ(subjectAt(1), QStringLiteral("Второй")) << "the window shows its snapshot";

    DM->ADOTableVhod.refresh();
    EXPECT_EQ(subjectAt(1), QStringLiteral("Правка соседа"));
}

TEST_P(LiveRefreshTest, TheCellBeingTypedInIsLeftAloneAndTakesTheChangeOnceLeft) {
    start(true);
    DBGrid* documents = Form1->DBGrid1;
    int tema = columnOf(documents, "tema");
    clickCell(documents, 1, tema);
    QTest::keyClick(documents, Qt::Key_F2);
    // QPointer turns null if a refresh deletes the editor, so the check further down fails cleanly
    // instead of reading a dead pointer.
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    typeText(editor, QStringLiteral("Набираю"));
    ASSERT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);

    setSubject(kSingleOpen, "Правка соседа");
    // This second change is on a row nobody edits. Once it shows, a refresh has surely run, and
    // the checks that the editor was left alone mean something.
    setSubject(kDone, "Третий, правка соседа");
    EXPECT_TRUE(timeToShow([&] { return subjectAt(2) == QStringLiteral("Третий, правка соседа"); }));
    ASSERT_TRUE(editor && editor->isVisible()) << "the editor stays open";
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("Набираю"));
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);

    // The first Escape goes to the editor and the second to the grid; after both the dataset is
    // back in Browse, and the row may take the other desk's change.
    QTest::keyClick(editor, Qt::Key_Escape);
    QTest::keyClick(documents, Qt::Key_Escape);
    ASSERT_EQ(DM->ADOTableVhod.state(), DatasetState::Browse);
    EXPECT_TRUE(timeToShow([&] { return subjectAt(1) == QStringLiteral("Правка соседа"); }))
        << "still " << subjectAt(1).toStdString();
}

TEST_P(LiveRefreshTest, TheCurrentRowAndTheDocumentsInViewStay) {
    // The rows are added before the program starts, so it opens on the long register and they
    // don't count as live changes.
    otherDesk->beginTransaction();
    for (int i = 0; i < 200; ++i)
        insertRow(*otherDesk, "vhod", "tema", {Value::text("Ещё " + std::to_string(i))});
    otherDesk->commit();
    start(true);
    DBGrid* documents = Form1->DBGrid1;
    clickCell(documents, 120, columnOf(documents, "tema"));
    documents->verticalScrollBar()->setValue(100);
    QCoreApplication::processEvents();
    QString top = numberAt(documents->rowAt(0));
    int64_t current = DM->ADOTableVhod.fieldByName("number").asInteger();
    // With row 100 at the top of the view and row 120 current, the scroll position and the current
    // row can be checked apart from each other.
    ASSERT_EQ(documents->rowAt(0), 100);

    // The three deleted documents stand above the view, so keeping the same document at its top
    // means scrolling from row 100 to row 97. The row added at the end must not move the view
    // either.
    otherDesk->execute("DELETE FROM vhod WHERE number IN (?, ?, ?)",
                       {Value::integer(kMixed), Value::integer(kSingleOpen), Value::integer(50)});
    insertRow(*otherDesk, "vhod", "tema", {Value::text("В конец")});
    EXPECT_TRUE(timeToShow([&] { return documents->model()->rowCount() == kSeededDocuments + 200 - 3 + 1; }));
    EXPECT_EQ(numberAt(documents->rowAt(0)), top) << "the same document at the top of the view";
    EXPECT_EQ(DM->ADOTableVhod.fieldByName("number").asInteger(), current);
    EXPECT_EQ(documents->currentIndex().row(), DM->ADOTableVhod.currentIndex());
}

TEST_P(LiveRefreshTest, OnAServerALostConnectionIsSaidOnceAndTheWatchingConnectsAgainInTheBackground) {
    if (GetParam() != Engine::Postgres)
        GTEST_SKIP() << "a file has no connection to lose";
    start(true);
    // The process number is asked over the program's own connection, so the session ended next is
    // the program's. The other desk's stays up to save a change meanwhile.
    const int64_t session = integerOf(*DM->ADOConnection1.connection(), "SELECT pg_backend_pid()");
    // pg_terminate_backend() returns a boolean; the count around it gives integerOf() an integer
    // to read.
    integerOf(*otherDesk, "SELECT count(*) FROM (SELECT pg_terminate_backend(?)) t", {Value::integer(session)});
    setSubject(kSingleOpen, "Пока не было связи");

    // Nobody acts: the watching meets the loss, says it, connects again and says that too.
    EXPECT_TRUE(millisecondsUntil([&] { return boxes.boxes().size() >= 2; }, 5000));
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_TRUE(boxes.errors()[0].startsWith(QStringLiteral("Связь с сервером базы данных прервалась.")))
        << boxes.errors()[0].toStdString();
    // Two boxes with one error among them leave one that is no error: the notice that the
    // connection is back, which must come second.
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].text, QString::fromUtf8(kConnectionBackText));
    // This change was saved before the new connection was made, so reconnecting has to catch up
    // with the data as well as watch for later changes.
    EXPECT_TRUE(timeToShow([&] { return subjectAt(1) == QStringLiteral("Пока не было связи"); }))
        << "the change saved while the connection was lost; still " << subjectAt(1).toStdString();

    // The new session is watched: a later change shows as before, and nothing more is said.
    setSubject(kSingleOpen, "После обрыва");
    EXPECT_TRUE(timeToShow([&] { return subjectAt(1) == QStringLiteral("После обрыва"); }))
        << "still " << subjectAt(1).toStdString();
    EXPECT_EQ(boxes.boxes().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Engines, LiveRefreshTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
