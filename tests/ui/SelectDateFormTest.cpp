// The date dialog: its layout, and what each way of closing it answers.
#include "tests/ui/UiFixture.h"

#include "ui/FormFont.h"
#include "ui/Unit4.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace docreg::test {
namespace {

// Shows a modal date dialog, closes it in different ways and checks what Accepted and the picked
// date hold afterwards. showAndClose queues the closing step before exec() blocks, so the step
// runs inside the dialog's own event loop and exec() returns once the step has closed it. The form
// belongs to the fixture: a test that shows it twice works on the same object, whose state could
// carry over, while the next test gets a new one.
class SelectDateFormTest : public ::testing::Test {
protected:
    /// Presets the date as the caller does, shows the dialog modally and closes it with `close` once it is up.
    void showAndClose(const std::function<void()>& close) {
        form.DateTimePicker1->setDate(QDate::currentDate());
        // The timer needs a running event loop, and the next one to run is inside exec(). A direct
        // call here would act on a dialog not yet shown, and one placed after exec() would never
        // be reached.
        QTimer::singleShot(0, [this, close] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            QWidget* focus = QApplication::focusWidget();
            // The focus may sit on the picker itself or on a child widget inside it, so both
            // count.
            EXPECT_TRUE(focus == form.DateTimePicker1 || form.DateTimePicker1->isAncestorOf(focus))
                << "the focus starts in the date picker";
            close();
        });
        form.exec();
    }

    TSelectDateForm form;
};

TEST_F(SelectDateFormTest, OkWithThePresetUntouchedYieldsToday) {
    showAndClose([this] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
    EXPECT_TRUE(form.Accepted);
    EXPECT_EQ(form.DateTimePicker1->date(), QDate::currentDate());
}

TEST_F(SelectDateFormTest, EveryOtherWayOfClosingCountsAsCancel) {
    struct Case {
        const char* name;
        std::function<void(TSelectDateForm&)> close;
    };
    const Case cases[] = {
        {"Отмена", [](TSelectDateForm& f) { QTest::mouseClick(f.Button2, Qt::LeftButton); }},
        {"close button", [](TSelectDateForm& f) { f.close(); }},
        {"Escape", [](TSelectDateForm&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An "OK" before must not carry over into this showing.
        showAndClose([this] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
        // Accepted starts out false, so without a proven true here the check after the second
        // showing would also pass for a dialog that never sets it.
        ASSERT_TRUE(form.Accepted);
        showAndClose([this, &c] { c.close(form); });
        EXPECT_FALSE(form.Accepted);
        EXPECT_FALSE(form.isVisible());
    }
}

TEST_F(SelectDateFormTest, ChosenDateIsReadAfterOk) {
    showAndClose([this] {
        form.DateTimePicker1->setDate(QDate(2025, 4, 17));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    EXPECT_TRUE(form.Accepted);
    EXPECT_EQ(form.DateTimePicker1->date(), QDate(2025, 4, 17));
}

TEST_F(SelectDateFormTest, HasItsCaptionSizePlaceAndControls) {
    EXPECT_FALSE(form.Accepted) << "false when created";
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Ввод даты"));
    EXPECT_EQ(form.size(), QSize(299, 93));
    // With both limits equal the user has no other size to drag the window to.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed border";
    EXPECT_EQ(form.pos(), QPoint(400, 431));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form.font(), formFont());
    EXPECT_EQ(form.Label1->text(), QStringLiteral("&Дата:"));
    EXPECT_EQ(form.Label1->geometry(), QRect(36, 20, 29, 13));
    EXPECT_EQ(form.Label1->buddy(), form.DateTimePicker1) << "Alt+Д goes to the picker";
    EXPECT_EQ(form.DateTimePicker1->geometry(), QRect(76, 16, 186, 21));
    EXPECT_TRUE(form.DateTimePicker1->calendarPopup());
    EXPECT_EQ(form.Button1->geometry(), QRect(64, 56, 75, 25));
    EXPECT_EQ(form.Button1->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.Button2->geometry(), QRect(160, 56, 75, 25));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("Отмена"));
}

} // namespace
} // namespace docreg::test
