// Pictures of the windows on the demo database, written into the build tree for a person to look at.
#include "tests/ui/UiFixture.h"

#include "db/ConnectionFactory.h"
#include "store/DocumentFiles.h"
#include "ui/CardListsForm.h"
#include "ui/DocumentHistoryView.h"
#include "ui/DocumentMenu.h"
#include "ui/NumberingForm.h"
#include "ui/RegistrationCard.h"
#include "ui/ReportPrinter.h"
#include "ui/ReportWindow.h"
#include "ui/ReportsMenu.h"
#include "ui/SearchWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit4.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <sstream>

namespace docreg::test {
namespace {

// Saves pictures of the real windows, each case on a fresh demo database in its own temporary
// folder. A case brings a window into the wanted state and calls shoot, which shows it and passes
// it to save; a popup that is already open goes to save directly. Pictures are not compared with
// stored ones: the checks are that the file was written, that its size matches the window and that
// no message box came up.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString file = QString::fromStdString((folder.path() / "docs.mdb").string());
        // A separate process makes the database and must end with 0, so the file is finished
        // before the program starts.
        ASSERT_EQ(QProcess::execute(QStringLiteral(DOCREG_DB_TOOL), {"create", "--demo", file}), 0);
        // Set before the program is made, so that it starts in the folder holding docs.mdb.
        cwd = std::make_unique<WorkingDirectory>(folder.path());
        program = std::make_unique<Program>();
        ASSERT_TRUE(QDir().mkpath(QStringLiteral(DOCREG_SCREENSHOT_DIR)));
    }

    /// Shows the window, saves its picture as `name`.png (`name`@1.5x.png under QT_SCALE_FACTOR=1.5) and checks
    /// it has the window's size.
    void shoot(QWidget* window, const char* name) {
        showActive(window);
        save(window, name);
    }

    /// The picture's path without ".png": each scale has its own, as the scales' runs go at once.
    static QString picturePath(const char* name) {
        QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
        return QStringLiteral(DOCREG_SCREENSHOT_DIR) + QLatin1Char('/') + QLatin1String(name) +
               (scale.isEmpty() ? QString() : QLatin1Char('@') + scale + QLatin1Char('x'));
    }

    void save(QWidget* window, const char* name) {
        // Lets the event loop run briefly, so that pending layout and painting are done before the
        // grab.
        QTest::qWait(50);
        QPixmap picture = window->grab();
        QString path = picturePath(name) + ".png";
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        // Compares in device-independent units: at scale 1.5 a 600×400 window gives 900×600
        // pixels, which still counts as 600×400.
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), window->size());
        EXPECT_TRUE(boxes.boxes().empty());
    }

    // Members are destroyed in reverse order: the program goes first, while its folder and this
    // recorder still exist.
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

TEST_F(ScreenshotTest, RegistrationCardOfEachRegister) {
    DocumentMenu& document = *Form1->documentMenu;
    document.cardAction->trigger();
    shoot(document.card, "RegistrationCard");
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    // The same action opens the card for the register of the current tab, so the tab is switched
    // first.
    document.cardAction->trigger();
    shoot(document.card, "RegistrationCard-outgoing");
    document.card->close();

    // Although Form1 is its parent, the form on the stack is destroyed first and Qt then removes
    // it from Form1's children, so it is not deleted twice.
    CardListsForm lists(*DM, Form1);
    lists.pages->setCurrentIndex(1);
    shoot(&lists, "CardListsForm");
    lists.close();
    // The clock handed in is fixed at 25 December 2026, so what the window derives from the date
    // stays the same from run to run.
    NumberingForm numbering(
        *DM,
        [] {
            return DateTime{2026, 12, 25};
        },
        Form1);
    numbering.load();
    numbering.rules[1].templateBox->setText(QStringLiteral("{N}-исх}"));
    shoot(&numbering, "NumberingForm");
}

TEST_F(ScreenshotTest, TheCardsHistoryTab) {
    // A connection beside the program's. All changes are made before the card is opened, so they
    // are in the database when its history is read.
    auto desk = openConnection("Provider=SQLite;Data Source=" + (folder.path() / "docs.mdb").string());
    desk->execute("UPDATE vhod SET tema = 'О квартальной отчётности', date_control = '2026-06-30' WHERE number = 1");
    desk->execute("UPDATE VhodMakers SET IsDo = 1 WHERE id_vhod = 1");
    desk->execute("UPDATE source SET name = 'ИП Смирнова Елена Викторовна' WHERE number = "
                  "(SELECT id_source FROM vhod WHERE number = 1)");
    std::istringstream scan("%PDF-1.4 скан");
    DocumentFiles files(*desk);
    files.rename(files.add({"vhod", 1}, {"скан.pdf", "anna"}, scan).id, "скан письма.pdf");
    DocumentMenu& document = *Form1->documentMenu;
    document.cardAction->trigger();
    // Finds the history tab by its widget's type, so the case does not depend on the order of the
    // tabs.
    for (int i = 0; i < document.card->tabs->count(); ++i)
        if (qobject_cast<DocumentHistoryView*>(document.card->tabs->widget(i)))
            document.card->tabs->setCurrentIndex(i);
    shoot(document.card, "RegistrationCard-history");
}

TEST_F(ScreenshotTest, ReportWindowsAndAPrintedPage) {
    ReportsMenu& reports = *Form1->reportsMenu;
    reports.overdueReportAction->trigger();
    ASSERT_GT(reports.overdueWindow->table->model()->rowCount(), 0) << "the demo has overdue documents";
    shoot(reports.overdueWindow, "OverdueReportWindow");
    reports.loadReportAction->trigger();
    shoot(reports.loadWindow, "ExecutorLoadWindow");

    // The first page of the overdue report's PDF as poppler draws it, to look at.
    QString pdf = QString::fromStdString((folder.path() / "overdue.pdf").string());
    int pages = saveReportPdf(windowColumns(reports.overdueWindow->report()), pdf);
    EXPECT_GE(pages, 1);
    // Passed without ".png" because pdftoppm adds the extension itself; -singlefile keeps it from
    // adding a page number as well.
    QString page = picturePath("OverdueReport-page1");
    ASSERT_EQ(QProcess::execute(QStringLiteral("/usr/bin/pdftoppm"),
                                {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf, page}),
              0);
    QImage picture(page + ".png");
    ASSERT_FALSE(picture.isNull());
    // A4 landscape at 80 dots per inch.
    EXPECT_EQ(picture.size(), QSize(936, 662));
}

TEST_F(ScreenshotTest, SearchWindowWithMarkedWords) {
    Form1->findChild<QAction*>(QStringLiteral("TextSearchAction"))->trigger();
    // Looked up only after the action has run, since that is what opens the window.
    auto* window = Form1->findChild<SearchWindow*>();
    ASSERT_NE(window, nullptr);
    window->wordsBox->setText(QStringLiteral("письмо"));
    window->findButton->click();
    ASSERT_GT(window->results->model()->rowCount(), 0) << "the demo has letters";
    shoot(window, "SearchWindow");
}

TEST_F(ScreenshotTest, ReferenceListsWindow) {
    shoot(SpravForm, "SpravForm");
    SpravForm->PageControl1->setCurrentWidget(SpravForm->TabSheet5);
    shoot(SpravForm, "SpravForm-executors");
}

TEST_F(ScreenshotTest, DateDialogAndItsCalendar) {
    // A fixed date keeps the day and the calendar's month the same in every run.
    SelectDateForm->DateTimePicker1->setDate(QDate(2026, 1, 26));
    shoot(SelectDateForm, "SelectDateForm");
    QDateEdit* picker = SelectDateForm->DateTimePicker1;
    // Six pixels from the right edge at half height lands on the drop-down arrow; a click in the
    // middle would only reach the text.
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, QPoint(picker->width() - 6, picker->height() / 2));
    // The calendar widget sits inside a popup; window() gives that top-level popup, which is what
    // gets exposed and photographed.
    QWidget* calendar = picker->calendarWidget()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar)) << "the arrow opens the calendar";
    save(calendar, "SelectDateForm-calendar");
}

} // namespace
} // namespace docreg::test
