// The clerk's save, «Выполнено», «Обновить» and a move to another document while another desk holds what they
// need (the document's row or a table on the server, the file's lock on SQLite): after half a second a dialog says
// what the window waits for, its «Отмена» ends the wait at once with the typing kept and a box saying nothing was
// saved, and the same action succeeds once the other desk lets go; a wait that ends by itself sooner shows no dialog.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/Unit1.h"
#include "ui/WaitProgressDialog.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

namespace docreg::test {
namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

/// Notes when a wait's progress dialog shows and what it says; presses its «Отмена» `cancelAfter` after it shows,
/// unless that is none.
class WaitDialogWatch : public QObject {
public:
    explicit WaitDialogWatch(std::optional<std::chrono::milliseconds> cancelAfter) : cancelAfter_(cancelAfter) {
        qApp->installEventFilter(this);
    }
    ~WaitDialogWatch() override { qApp->removeEventFilter(this); }

    std::optional<Clock::time_point> shownAt;
    std::optional<Clock::time_point> cancelledAt;
    QString label;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        if (!dialog || event->type() != QEvent::Show || shownAt)
            return false;
        shownAt = Clock::now();
        label = dialog->labelText();
        if (cancelAfter_)
            QTimer::singleShot(*cancelAfter_, dialog, [this, dialog] {
                for (auto* button : dialog->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Отмена")) {
                        cancelledAt = Clock::now();
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
            });
        return false;
    }

private:
    std::optional<std::chrono::milliseconds> cancelAfter_;
};

/// Runs `act` with «Отмена» pressed 0.2 s after the wait's dialog shows, and checks that the dialog showed about half a
/// second in, saying it waits for `cause`, and that «Отмена» ended the wait at once, the dialog going with it.
void expectWaitShownAndCancelled(const std::string& what, WaitCause cause, const std::function<void()>& act) {
    WaitDialogWatch watch(std::chrono::milliseconds(200));
    const auto start = Clock::now();
    act();
    const auto end = Clock::now();

    ASSERT_TRUE(watch.shownAt) << "no dialog while the " << what << " waited";
    EXPECT_GE(secondsBetween(start, *watch.shownAt), 0.45);
    EXPECT_LT(secondsBetween(start, *watch.shownAt), 1.0);
    EXPECT_EQ(watch.label, WaitProgressDialog::waitText(cause));
    ASSERT_TRUE(watch.cancelledAt);
    EXPECT_LT(secondsBetween(*watch.cancelledAt, end), 0.5) << "«Отмена» ends the wait at once";
    std::printf("the dialog showed %.3f s into the %s, which ended %.3f s after «Отмена»\n",
                secondsBetween(start, *watch.shownAt), what.c_str(), secondsBetween(*watch.cancelledAt, end));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog goes with the wait";
}

class WaitDialogTest : public DeskTest {
protected:
    /// The other desk holds the document: its row on the server, the whole file on SQLite.
    void holdDocument(int64_t number) {
        seat->beginTransaction();
        ASSERT_TRUE(seat->lockRow("vhod", "number", Value::integer(number)));
    }
    WaitCause lockWaitCause() const {
        return engine() == Engine::Sqlite ? WaitCause::FileLock : WaitCause::ServerAnswer;
    }
};

TEST_P(WaitDialogTest, ASaveWaitingForAnotherDeskShowsTheDialogAfterHalfASecondAndOtmenaEndsItWithTheTypingKept) {
    startProgram();
    const int64_t number = DM->ADOTableVhod.fieldByName("number").asInteger();
    const std::string before = storedSubject(number);
    typeSubject(QStringLiteral("Тема при ожидании"));
    holdDocument(number);

    ASSERT_NO_FATAL_FAILURE(expectWaitShownAndCancelled("save", lockWaitCause(), [this] { clickPost(); }));

    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(boxes.errors()[0], QStringLiteral("Ожидание отменено. Ничего не сохранено; введённое вами осталось в "
                                                "окне: повторите действие позже."));
    EXPECT_EQ(Form1->DBEdit2->text(), QStringLiteral("Тема при ожидании"));
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);

    seat->rollback();
    EXPECT_EQ(storedSubject(number), before);
    clickPost();
    EXPECT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(storedSubject(number), "Тема при ожидании");
}

TEST_P(WaitDialogTest, AWaitThatEndsByItselfWithinHalfASecondShowsNoDialog) {
    startProgram();
    const int64_t number = DM->ADOTableVhod.fieldByName("number").asInteger();
    typeSubject(QStringLiteral("Тема после короткого ожидания"));
    holdDocument(number);

    WaitDialogWatch watch(std::nullopt);
    std::thread otherDesk([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        seat->rollback();
    });
    const auto start = Clock::now();
    clickPost();
    const double waited = secondsBetween(start, Clock::now());
    otherDesk.join();

    EXPECT_GE(waited, 0.2) << "the save did wait for the other desk";
    EXPECT_FALSE(watch.shownAt) << "a dialog after " << waited << " s";
    EXPECT_TRUE(boxes.errors().empty());
    EXPECT_EQ(storedSubject(number), "Тема после короткого ожидания");
}

INSTANTIATE_TEST_SUITE_P(Engines, WaitDialogTest, ::testing::ValuesIn(testEngines()), engineTestName);

/// What the other desk holds while the clerk acts.
enum class Hold {
    DocumentRow, ///< the document's row, as a desk changing it does (on SQLite the file's write lock)
    TableReads,  ///< a table, so that even a read of it waits (on SQLite the file's exclusive lock)
};

class WaitingActionTest;

/// An action of the main window that waits while another desk holds what it needs.
struct WaitingAction {
    std::string name;
    Hold hold;
    std::string heldTable;
    /// Brings the window to where the action starts, with what the clerk typed.
    std::function<void(WaitingActionTest&)> prepare;
    std::function<void(WaitingActionTest&)> act;
    /// After «Отмена»: the window as it was, the typing kept, nothing written.
    std::function<void(WaitingActionTest&)> expectAsBefore;
    /// After the same action again, once the other desk let go.
    std::function<void(WaitingActionTest&)> expectDone;

    friend void PrintTo(const WaitingAction& action, std::ostream* out) { *out << action.name; }
};

class WaitingActionTest : public ProgramTest, public ::testing::WithParamInterface<std::tuple<Engine, WaitingAction>> {
public:
    Engine engine() const override { return std::get<0>(GetParam()); }
    using ProgramTest::databaseInteger;
    using ProgramTest::databaseText;

    void typeSubject(const QString& subject) {
        Form1->DBEdit2->setFocus();
        Form1->DBEdit2->selectAll();
        typeText(Form1->DBEdit2, subject);
    }
    int64_t currentDocument() { return DM->ADOTableVhod.fieldByName("number").asInteger(); }
    /// The executors the window lists for the current document against those the database holds for it.
    void expectExecutorsOfTheCurrentDocument() {
        EXPECT_EQ(
            Form1->DBGrid3->model()->rowCount(),
            databaseInteger("SELECT count(*) FROM VhodMakers WHERE id_vhod = " + std::to_string(currentDocument())))
            << "document " << currentDocument();
    }

    void hold(const WaitingAction& action) {
        if (engine() == Engine::Sqlite && action.hold == Hold::TableReads) {
            seat->execute("BEGIN EXCLUSIVE");
            return;
        }
        seat->beginTransaction();
        if (action.hold == Hold::DocumentRow)
            ASSERT_TRUE(seat->lockRow("vhod", "number", Value::integer(kSingleOpen)));
        else
            seat->execute("LOCK TABLE " + action.heldTable + " IN ACCESS EXCLUSIVE MODE");
    }
    WaitCause waitCause() const { return engine() == Engine::Sqlite ? WaitCause::FileLock : WaitCause::ServerAnswer; }

    const QString typed = QStringLiteral("Тема, набранная при ожидании");
};

const QString kCancelledText =
    QStringLiteral("Ожидание отменено. Ничего не сохранено; введённое вами осталось в окне: повторите действие позже.");

TEST_P(WaitingActionTest, TheDialogShowsAfterHalfASecondOtmenaEndsTheWaitKeepingTheTypingAndARetrySucceeds) {
    const WaitingAction& action = std::get<1>(GetParam());
    startProgram();
    action.prepare(*this);
    hold(action);

    ASSERT_NO_FATAL_FAILURE(expectWaitShownAndCancelled(action.name, waitCause(), [&] { action.act(*this); }));
    EXPECT_EQ(boxes.errors(), std::vector<QString>{kCancelledText})
        << boxes.errors().size()
        << " boxes, the first: " << (boxes.errors().empty() ? std::string() : boxes.errors()[0].toStdString());
    {
        SCOPED_TRACE("after «Отмена»");
        action.expectAsBefore(*this);
    }

    seat->rollback();
    boxes.clear();
    action.act(*this);
    EXPECT_EQ(boxes.errors(), std::vector<QString>{}) << boxes.errors()[0].toStdString();
    SCOPED_TRACE("after the other desk let go");
    action.expectDone(*this);
}

/// The register on document kSingleOpen (one open assignment), the clerk's new subject typed and not yet saved.
void onTheSingleOpenDocumentTyping(WaitingActionTest& test) {
    clickCell(Form1->DBGrid1, int(kSingleOpen) - 1, columnOf(Form1->DBGrid1, "tema"));
    ASSERT_EQ(test.currentDocument(), kSingleOpen);
    test.typeSubject(test.typed);
}

void expectTheTypingKeptAndNotSaved(WaitingActionTest& test) {
    EXPECT_EQ(Form1->DBEdit2->text().toStdString(), test.typed.toStdString());
    EXPECT_EQ(DM->ADOTableVhod.state(), DatasetState::Edit);
    EXPECT_EQ(test.currentDocument(), kSingleOpen);
    EXPECT_EQ(test.databaseText("SELECT tema FROM vhod WHERE number = 2"), "Второй");
}

const WaitingAction kWaitingActions[] = {
    {"MarkDone", Hold::DocumentRow, "vhod", onTheSingleOpenDocumentTyping,
     [](WaitingActionTest&) { Form1->Naam2->trigger(); },
     [](WaitingActionTest& test) {
         expectTheTypingKeptAndNotSaved(test);
         EXPECT_EQ(test.databaseInteger("SELECT count(*) FROM VhodMakers WHERE id_vhod = 2 AND IsDo"), 0);
         EXPECT_EQ(test.databaseInteger("SELECT count(*) FROM vhod WHERE number = 2 AND IsDo"), 0);
         EXPECT_FALSE(DM->ADOTableVhodMakers.fieldByName("IsDo").asBoolean());
     },
     [](WaitingActionTest& test) {
         EXPECT_EQ(Form1->DBEdit2->text().toStdString(), test.typed.toStdString());
         EXPECT_EQ(test.databaseInteger("SELECT count(*) FROM VhodMakers WHERE id_vhod = 2 AND IsDo"), 1);
         EXPECT_EQ(test.databaseInteger("SELECT count(*) FROM vhod WHERE number = 2 AND IsDo"), 1);
         EXPECT_TRUE(DM->ADOTableVhodMakers.fieldByName("IsDo").asBoolean());
     }},
    {"SaveWhileTheTableIsHeld", Hold::TableReads, "vhod", onTheSingleOpenDocumentTyping,
     [](WaitingActionTest&) { QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Post), Qt::LeftButton); },
     expectTheTypingKeptAndNotSaved,
     [](WaitingActionTest& test) {
         EXPECT_EQ(test.databaseText("SELECT tema FROM vhod WHERE number = 2"), test.typed.toStdString());
     }},
    {"Refresh", Hold::TableReads, "vhod, VhodMakers, change_log",
     [](WaitingActionTest& test) {
         clickCell(Form1->DBGrid1, int(kSingleOpen) - 1, columnOf(Form1->DBGrid1, "tema"));
         ASSERT_EQ(test.currentDocument(), kSingleOpen);
     },
     [](WaitingActionTest&) { QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Refresh), Qt::LeftButton); },
     [](WaitingActionTest&) {
         // The rows could not be read again: none shows, and «Обновить» opens the register anew.
         EXPECT_FALSE(DM->ADOTableVhod.active());
         EXPECT_EQ(Form1->DBGrid1->model()->rowCount(), 0);
         EXPECT_EQ(Form1->DBGrid3->model()->rowCount(), 0);
         EXPECT_TRUE(Form1->DBNavigator1->button(DBNavigator::Refresh)->isEnabled());
     },
     [](WaitingActionTest& test) {
         EXPECT_EQ(Form1->DBGrid1->model()->rowCount(), kSeededDocuments);
         test.expectExecutorsOfTheCurrentDocument();
     }},
    {"MoveToAnotherDocument", Hold::TableReads, "VhodMakers",
     [](WaitingActionTest& test) {
         clickCell(Form1->DBGrid1, int(kMixed) - 1, columnOf(Form1->DBGrid1, "tema"));
         ASSERT_EQ(test.currentDocument(), kMixed);
     },
     [](WaitingActionTest&) { QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Next), Qt::LeftButton); },
     [](WaitingActionTest&) {
         EXPECT_EQ(Form1->DBGrid3->model()->rowCount(), 0) << "none of the executors of the document before";
     },
     [](WaitingActionTest& test) {
         EXPECT_NE(test.currentDocument(), kMixed);
         test.expectExecutorsOfTheCurrentDocument();
     }},
};

std::string waitingActionName(const ::testing::TestParamInfo<std::tuple<Engine, WaitingAction>>& info) {
    return std::get<1>(info.param).name + "_" +
           engineTestName(::testing::TestParamInfo<Engine>(std::get<0>(info.param), info.index));
}

INSTANTIATE_TEST_SUITE_P(EnginesAndActions, WaitingActionTest,
                         ::testing::Combine(::testing::ValuesIn(testEngines()), ::testing::ValuesIn(kWaitingActions)),
                         waitingActionName);

} // namespace
} // namespace docreg::test
