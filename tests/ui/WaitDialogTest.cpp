// The clerk's save while another desk holds the document (a row lock on the server, the file's lock on SQLite):
// after half a second a dialog says what the window waits for, its «Отмена» ends the wait at once with the typing
// kept and a box saying nothing was saved; a wait that ends by itself sooner shows no dialog.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBEdit.h"
#include "ui/DBNavigator.h"
#include "ui/Unit1.h"
#include "ui/WaitProgressDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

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

class WaitDialogTest : public DeskTest {
protected:
    void typeSubject(const QString& subject) {
        Form1->DBEdit2->setFocus();
        Form1->DBEdit2->selectAll();
        typeText(Form1->DBEdit2, subject);
    }
    void clickPost() { QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Post), Qt::LeftButton); }
    std::string storedSubject(int64_t number) {
        return databaseText("SELECT tema FROM vhod WHERE number = " + std::to_string(number));
    }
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

    WaitDialogWatch watch(std::chrono::milliseconds(200));
    const auto start = Clock::now();
    clickPost();
    const auto end = Clock::now();

    ASSERT_TRUE(watch.shownAt) << "no dialog while the save waited";
    EXPECT_GE(secondsBetween(start, *watch.shownAt), 0.45);
    EXPECT_LT(secondsBetween(start, *watch.shownAt), 1.0);
    EXPECT_EQ(watch.label, WaitProgressDialog::waitText(lockWaitCause()));
    ASSERT_TRUE(watch.cancelledAt);
    EXPECT_LT(secondsBetween(*watch.cancelledAt, end), 0.5) << "«Отмена» ends the wait at once";
    std::printf("the dialog showed %.3f s into the save; the save ended %.3f s after «Отмена»\n",
                secondsBetween(start, *watch.shownAt), secondsBetween(*watch.cancelledAt, end));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog goes with the wait";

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

} // namespace
} // namespace docreg::test
