// Pictures of the windows on the demo database, written into the build tree for a person to look at.
#include "tests/ui/UiFixture.h"

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit4.h"

#include <QDir>
#include <QProcess>
#include <QTest>

namespace docreg::test {
namespace {

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString file = QString::fromStdString((folder.path() / "docs.mdb").string());
        ASSERT_EQ(QProcess::execute(QStringLiteral(DOCREG_DB_TOOL), {"create", "--demo", file}), 0);
        cwd = std::make_unique<WorkingDirectory>(folder.path());
        program = std::make_unique<Program>();
        ASSERT_TRUE(QDir().mkpath(QStringLiteral(DOCREG_SCREENSHOT_DIR)));
    }

    /// Shows the window, saves its picture as `name`.png and checks it has the window's size.
    void shoot(QWidget* window, const char* name) {
        showActive(window);
        QTest::qWait(50);
        QPixmap picture = window->grab();
        QString path = QStringLiteral(DOCREG_SCREENSHOT_DIR) + QLatin1Char('/') + QLatin1String(name) + ".png";
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        EXPECT_EQ(picture.size(), window->size());
        EXPECT_TRUE(boxes.boxes().empty());
    }

    BoxRecorder boxes;
    TempDir folder;
    std::unique_ptr<WorkingDirectory> cwd;
    std::unique_ptr<Program> program;
};

TEST_F(ScreenshotTest, MainWindowOnBothTabs) {
    shoot(Form1, "Form1");
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    shoot(Form1, "Form1-outgoing");
}

TEST_F(ScreenshotTest, ReferenceListsWindow) {
    shoot(SpravForm, "SpravForm");
    SpravForm->PageControl1->setCurrentWidget(SpravForm->TabSheet5);
    shoot(SpravForm, "SpravForm-executors");
}

TEST_F(ScreenshotTest, DateDialog) {
    shoot(SelectDateForm, "SelectDateForm");
}

} // namespace
} // namespace docreg::test
