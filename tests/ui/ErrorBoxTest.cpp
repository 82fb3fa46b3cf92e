// The error box and the guard every handler runs in, with the application's backstop behind them.
#include "tests/ui/UiFixture.h"

#include "ui/ErrorGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

namespace docreg::test {
namespace {

// Checks that an exception thrown by a handler ends as one critical box carrying its message, and
// that the program goes on. Three routes are tried: guard called directly, a slot joined by
// connectHandler, and an event override with no guard around it. Each test creates its BoxRecorder
// first, because the boxes it checks are the ones that recorder collects.
TEST(ErrorGuard, ShowsTheErrorsMessageInTheErrorBoxAndReportsTheFailure) {
    BoxRecorder boxes;
    EXPECT_TRUE(guard([] {}));
    EXPECT_TRUE(boxes.boxes().empty());

    EXPECT_FALSE(
        guard([] { throw std::runtime_error("ADOTableVhod: Cannot perform this operation on a closed dataset"); }));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const MessageBox::Request& box = boxes.boxes()[0];
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.text, QStringLiteral("ADOTableVhod: Cannot perform this operation on a closed dataset"));
    EXPECT_EQ(box.title, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
}

TEST(ErrorGuard, AConnectedHandlerThatThrowsLeavesTheNextClickWorking) {
    BoxRecorder boxes;
    struct Receiver : QObject {
        int runs = 0;
        void handler() {
            // Only the first run throws, so two runs with one error prove that the connection
            // outlives the failure.
            if (++runs == 1)
                throw std::runtime_error("first click fails");
        }
    } receiver;
    QPushButton button;
    connectHandler(&button, &QPushButton::clicked, &receiver, &Receiver::handler);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(receiver.runs, 2);
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(boxes.errors()[0], QStringLiteral("first click fails"));
}

TEST(ApplicationBackstop, AnExceptionEscapingAnEventHandlerIsShownAndDeliveryGoesOn) {
    BoxRecorder boxes;
    struct Thrower : QObject {
        int events = 0;
        bool event(QEvent* e) override {
            // Other event types go to the base class, so the counter sees only the two events sent
            // below.
            if (e->type() != QEvent::User)
                return QObject::event(e);
            if (++events == 1)
                throw std::runtime_error("unguarded handler failed");
            return true;
        }
    } thrower;
    QEvent first(QEvent::User), second(QEvent::User);
    // A delivery that ended in an exception reports false, as if the event was not handled; the
    // second one returns the handler's own true.
    EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &first));
    EXPECT_TRUE(QCoreApplication::sendEvent(&thrower, &second));
    EXPECT_EQ(thrower.events, 2);
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(boxes.errors()[0], QStringLiteral("unguarded handler failed"));
}

} // namespace
} // namespace docreg::test
