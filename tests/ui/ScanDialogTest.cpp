// Scanning through SANE's test backend, through the real windows: the devices found, pages scanned while the
// window stays free, the pages added to the document as one PDF, the scanner, resolution and colour remembered.
#include "tests/ui/UiFixture.h"

#include "tests/ui/FilesTab.h"
#include "ui/DocumentFilesView.h"
#include "ui/DocumentMenu.h"
#include "ui/RegistrationCard.h"
#include "ui/ScanDialog.h"
#include "ui/Unit1.h"

#include <QComboBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <fstream>

namespace docreg::test {
namespace {

/// SANE reads its configuration once per process: one folder, listing only the test backend, for every case.
const TempDir& saneConfiguration() {
    // Static, so the folder lasts until the process ends and outlives each fixture that points
    // SANE at it.
    static TempDir folder;
    // The initialiser of a local static runs once, on the first call, so the file is not written
    // again for later cases.
    static bool written = [] {
        std::ofstream(folder.path() / "dll.conf") << "test\n";
        return true;
    }();
    (void)written;
    return folder;
}

// Starts the program with SANE and the settings both pointed at temporary folders, then opens a
// document's files tab, from which openDialog reaches the scan window. Both redirections have to
// be in place before the program starts.
class ScanDialogTest : public ProgramTest {
protected:
    void SetUp() override {
        qputenv("SANE_CONFIG_DIR", QByteArray::fromStdString(saneConfiguration().path().string()));
        // The path applies only to QSettings objects created later, hence before startProgram. It
        // keeps the remembered choices out of the user's own settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString(settingsFolder.path().string()));
        ProgramTest::SetUp();
        startProgram();
        view = openFilesTab(card);
        ASSERT_NE(view, nullptr);
    }

    ScanDialog* openDialog() {
        QTest::mouseClick(view->scanButton, Qt::LeftButton);
        // The click returns with the dialog open. findChild gives the first match, so an earlier
        // dialog must be gone from the view before this is called again.
        auto* dialog = view->findChild<ScanDialog*>();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            // The dialog is busy while it looks for devices; until then its device list cannot be
            // relied on. The wait keeps events running.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->busy(); }, 10000)) << "the devices are found";
        }
        return dialog;
    }

    // New for each case, so no case starts with choices remembered from another.
    TempDir settingsFolder;
    RegistrationCard* card = nullptr;
    DocumentFilesView* view = nullptr;
};

TEST_F(ScanDialogTest, PagesScannedInTheBackgroundBecomeOnePdfAndTheChoicesAreRemembered) {
    ScanDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(boxes.errors().empty()) << boxes.errors().front().toStdString();
    // Searches the items' data, not their visible labels; findData gives -1 when the device is
    // missing.
    int testDevice = dialog->device->findData(QStringLiteral("test:1"));
    ASSERT_GE(testDevice, 0) << "the test backend's devices are listed";
    dialog->device->setCurrentIndex(testDevice);
    dialog->resolution->setCurrentIndex(dialog->resolution->findData(75));
    dialog->colour->setCurrentIndex(1);
    for (int page = 1; page <= 2; ++page) {
        QTest::mouseClick(dialog->scanButton, Qt::LeftButton);
        // Still busy right after the click: the scan did not run inside the click's handler. The
        // button stays disabled meanwhile, so a second scan cannot be started over the first.
        EXPECT_TRUE(dialog->busy()) << "the click returns while the page is scanned";
        EXPECT_FALSE(dialog->scanButton->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->busy(); }, 20000));
        EXPECT_EQ(dialog->pageCount(), page);
        EXPECT_EQ(dialog->progress->value(), 100);
    }
    EXPECT_TRUE(boxes.errors().empty());
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(DOCREG_SCREENSHOT_DIR)));
    EXPECT_TRUE(dialog->grab().save(QStringLiteral(DOCREG_SCREENSHOT_DIR "/ScanDialog.png")));
    QTest::mouseClick(dialog->doneButton, Qt::LeftButton);
    // Waits for both conditions, no work pending and one row listed, because the file is added
    // after the click has returned. Two pages must give one row, not two.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->pendingWork() == 0 && view->list->topLevelItemCount() == 1; }, 10000));
    EXPECT_TRUE(view->list->topLevelItem(0)->text(0).startsWith(QStringLiteral("Скан ")));
    EXPECT_EQ(view->list->topLevelItem(0)->text(2), QStringLiteral("2")) << "pages";
    EXPECT_EQ(databaseInteger("SELECT pages FROM doc_file"), 2);

    // A second dialog from the same view; nothing is chosen in it, so the values below can only
    // come from what the first one stored.
    ScanDialog* again = openDialog();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, dialog);
    EXPECT_EQ(again->device->currentData().toString(), QStringLiteral("test:1"));
    EXPECT_EQ(again->resolution->currentData().toInt(), 75);
    EXPECT_EQ(again->colour->currentIndex(), 1);
}

} // namespace
} // namespace docreg::test
