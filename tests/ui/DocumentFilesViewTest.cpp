// The card's tab "Файлы" through the real window, on each engine: files added by the dialog, by a drop and by a
// paste, listed with their pages and who added them, the first page shown, opened as a read-only copy, saved,
// renamed and deleted (asked first); the same file twice said so; another desk's new file shown without a reopen,
// and nothing asked of the database while nothing changes; the main window's row saying that its document has
// files, a hover over a row already counted asking nothing.
#include "tests/ui/UiFixture.h"

#include "store/DocumentFiles.h"
#include "store/Unit3.h"
#include "tests/common/RecordingConnection.h"
#include "tests/ui/FilesTab.h"
#include "tests/ui/MultiPageTiff.h"
#include "ui/DBGrid.h"
#include "ui/DocumentFilesView.h"
#include "ui/DocumentMenu.h"
#include "ui/FileDialogs.h"
#include "ui/LiveRefresh.h"
#include "ui/RegisterFiles.h"
#include "ui/RegistrationCard.h"
#include "ui/SaveFileDialog.h"
#include "ui/Unit1.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <sstream>

namespace docreg::test {
namespace {

// Writes a small image of one colour and returns the path it was given, so that a call can stand
// where a file's path is wanted.
QString makePng(const QString& path) {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path, "PNG");
    return path;
}

// A file that cannot be opened yields a marker text instead of an empty array, so it is not
// mistaken for an empty file.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QStringList shownNames(QTreeWidget* list) {
    QStringList names;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        names << list->topLevelItem(row)->text(0);
    return names;
}

/// Drags the files onto `target` and drops them there, as from the desktop's file manager.
void dropOnto(QWidget* target, const QStringList& paths) {
    // Both events point at this local data. sendEvent() returns only after the event has been
    // handled, so the data outlives its use.
    QMimeData dragged;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    dragged.setUrls(urls);
    QPointF at(target->width() / 2.0, target->height() / 2.0);
    // A widget gets a drag's entry before its drop, and here the two are sent in that order by
    // hand, at the middle of the target.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Starts the program for each engine, opens the card on its files tab and works it through its own
// buttons. The dialogs are replaced by answerers, which return at once what a user would have
// chosen. Adding, previewing and saving go on in the background, so a test waits for settled()
// before it looks at the list, the preview or the database.
class DocumentFilesViewTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        startProgram();
        // Besides returning the tab, the call sets `card`, which the tests use to switch tabs.
        view = openFilesTab(card);
        ASSERT_NE(view, nullptr);
        folder = QString::fromStdString(database->dir().string());
    }
    void TearDown() override {
        // The answerers are static and some capture a test's local variables by reference, so they
        // are removed before another test could call them.
        FileDialogs::setFilesAnswerer({});
        FileDialogs::setNameAnswerer({});
        FileDialogs::setOpener({});
        SaveFileDialog::setAnswerer({});
        DeskTest::TearDown();
    }
    /// Waits for the tab's background work to end.
    bool settled() {
        // False if work is still pending after ten seconds, so callers assert the result instead
        // of going on with a half-finished tab.
        return QTest::qWaitFor([&] { return view->pendingWork() == 0; }, 10000);
    }
    void addByDialog(const QStringList& paths) {
        // The paths are captured by value because the answerer stays installed after this call
        // returns.
        FileDialogs::setFilesAnswerer([paths] { return paths; });
        QTest::mouseClick(view->addButton, Qt::LeftButton);
        // A failed assertion here leaves only this helper; the test itself goes on and fails at
        // its own checks.
        ASSERT_TRUE(settled());
    }
    void select(int row) { view->list->setCurrentItem(view->list->topLevelItem(row)); }

    RegistrationCard* card = nullptr;
    DocumentFilesView* view = nullptr;
    QString folder;
};

TEST_P(DocumentFilesViewTest, AddedFilesAreListedWithTheirPagesAndTheFirstPageIsShown) {
    // Set before a file is added, since this is the name expected in the column of who added it.
    qputenv("USER", "anna");
    EXPECT_EQ(card->tabs->tabText(card->tabs->indexOf(view)), QStringLiteral("&Файлы"));
    QString pdf = makePdf(folder + QStringLiteral("/Письмо от «Вектора».pdf"), QStringLiteral("Входящее письмо"));
    QString png = makePng(folder + QStringLiteral("/скан 1.png"));
    // Plain text under a spreadsheet's name: it is listed and stored like the others, but has
    // neither a page count nor a preview.
    std::ofstream(database->dir() / "опись.xlsx") << "не таблица";
    addByDialog({pdf, png, folder + QStringLiteral("/опись.xlsx")});
    // The text after << is evaluated only when the check fails, that is, when there is an error
    // for front() to return.
    EXPECT_TRUE(boxes.errors().empty()) << boxes.errors().front().toStdString();
    ASSERT_EQ(shownNames(view->list), (QStringList{QStringLiteral("Письмо от «Вектора».pdf"),
                                                   QStringLiteral("скан 1.png"), QStringLiteral("опись.xlsx")}));
    QTreeWidgetItem* first = view->list->topLevelItem(0);
    EXPECT_EQ(first->text(2), QStringLiteral("1")) << "pages";
    EXPECT_EQ(first->text(4), QStringLiteral("anna"));
    EXPECT_EQ(view->list->topLevelItem(2)->text(2), QString()) << "no pages for a spreadsheet";
    // Document 1 is the one whose card is open.
    EXPECT_EQ(databaseInteger("SELECT count(*) FROM doc_file WHERE register_name = 'vhod' AND document = 1"), 3);
    EXPECT_EQ(databaseInteger("SELECT size FROM doc_file WHERE name = 'скан 1.png'"), bytesOf(png).size());

    // Selecting a row starts the preview in the background, hence the wait before its pages are
    // looked up.
    select(0);
    ASSERT_TRUE(settled());
    QList<QLabel*> pages = view->preview->findChildren<QLabel*>(QStringLiteral("PreviewPage"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_FALSE(pages.front()->pixmap().isNull());
    // One engine is enough for the picture; the others would write over the same file.
    if (GetParam() == Engine::Sqlite) {
        ASSERT_TRUE(QDir().mkpath(QStringLiteral(DOCREG_SCREENSHOT_DIR)));
        QTest::qWait(50);
        EXPECT_TRUE(card->grab().save(QStringLiteral(DOCREG_SCREENSHOT_DIR "/RegistrationCard-files.png")));
    }
    select(2);
    ASSERT_TRUE(settled());
    // The page shown for the PDF must be gone, not left standing beside the spreadsheet's name.
    EXPECT_TRUE(view->preview->findChildren<QLabel*>(QStringLiteral("PreviewPage")).isEmpty());
}

TEST_P(DocumentFilesViewTest, ATiffOfSeveralPagesHasItsPagesCountedAndItsFirstTwoShown) {
    std::vector<QImage> pages;
    // Each page has its own shade, so a page shown out of turn can be told by a single pixel.
    for (Qt::GlobalColor colour : {Qt::black, Qt::darkGray, Qt::gray, Qt::lightGray}) {
        QImage page(170, 240, QImage::Format_Grayscale8);
        page.fill(colour);
        pages.push_back(page);
    }
    QString tiff = folder + QStringLiteral("/факс в четыре страницы.tif");
    std::ofstream(tiff.toStdString(), std::ios::binary) << multiPageTiff(pages);
    addByDialog({tiff});
    EXPECT_TRUE(boxes.errors().empty()) << boxes.errors().front().toStdString();
    ASSERT_EQ(view->list->topLevelItemCount(), 1);
    EXPECT_EQ(view->list->topLevelItem(0)->text(2), QStringLiteral("4")) << "pages";

    select(0);
    ASSERT_TRUE(settled());
    QList<QLabel*> shown = view->preview->findChildren<QLabel*>(QStringLiteral("PreviewPage"));
    // The page count comes from the whole file, the preview from its start: 4 listed, 2 shown.
    ASSERT_EQ(shown.size(), 2);
    // The first two pages, in order: black, then dark grey.
    EXPECT_EQ(qGray(shown[0]->pixmap().toImage().pixel(10, 10)), qGray(QColor(Qt::black).rgb()));
    // Black gives 0 and dark grey 128; had the third page been drawn here, the value would be
    // lighter.
    EXPECT_EQ(qGray(shown[1]->pixmap().toImage().pixel(10, 10)), qGray(QColor(Qt::darkGray).rgb()));
}

TEST_P(DocumentFilesViewTest, TheSameFileTwiceIsSaidSoAndADropAddsFiles) {
    QString png = makePng(folder + QStringLiteral("/скан.png"));
    addByDialog({png});
    // The same file by another way in: the drop is refused with one message, and the list keeps
    // its single row.
    dropOnto(view, {png});
    ASSERT_TRUE(settled());
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(boxes.errors().front(), QStringLiteral("Этот файл уже есть в документе: «скан.png»."));
    EXPECT_EQ(view->list->topLevelItemCount(), 1);

    // After the refusal a different file must still be accepted, and it is listed after the first.
    QString other = makePdf(folder + QStringLiteral("/ответ.pdf"), QStringLiteral("Ответ"));
    dropOnto(view, {other});
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownNames(view->list), (QStringList{QStringLiteral("скан.png"), QStringLiteral("ответ.pdf")}));
}

TEST_P(DocumentFilesViewTest, APastedImageBecomesAFile) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    view->list->setFocus();
    // The paste shortcut goes to the list, which has to hold the focus as it would for a user.
    QTest::keyClick(view->list, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(settled());
    ASSERT_EQ(view->list->topLevelItemCount(), 1);
    // A picture from the clipboard has no file name, so the tab makes one; only its beginning and
    // its ending are checked.
    EXPECT_TRUE(view->list->topLevelItem(0)->text(0).startsWith(QStringLiteral("Изображение ")));
    EXPECT_TRUE(view->list->topLevelItem(0)->text(0).endsWith(QStringLiteral(".png")));
}

TEST_P(DocumentFilesViewTest, OpenSaveRenameAndDelete) {
    QString pdf = makePdf(folder + QStringLiteral("/письмо.pdf"), QStringLiteral("Письмо"));
    addByDialog({pdf});
    select(0);
    ASSERT_TRUE(settled());

    QString opened;
    // Takes the place of the desktop's program for the file and keeps the path that program would
    // have been given.
    FileDialogs::setOpener([&](const QString& path) { opened = path; });
    QTest::mouseClick(view->openButton, Qt::LeftButton);
    ASSERT_TRUE(settled());
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_EQ(bytesOf(opened), bytesOf(pdf));
    // No write permission for anyone, so edits made in the opened copy cannot be taken for changes
    // to the stored file.
    EXPECT_FALSE(QFileInfo(opened).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther))
        << "a read-only copy";

    QString copy = folder + QStringLiteral("/копия.pdf");
    // Checks the name offered to the user and then answers with a path of its own, so the stored
    // name and the saved one differ.
    SaveFileDialog::setAnswerer([&](const SaveFileDialog::Request& request) {
        EXPECT_EQ(request.suggestedFile, QStringLiteral("письмо.pdf"));
        return SaveFileDialog::Answer{copy, request.filters.front()};
    });
    QTest::mouseClick(view->saveButton, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(bytesOf(copy), bytesOf(pdf));

    // The new name has a slash, which a file on disk could not have on a Unix system; as a name in
    // the database it is kept unchanged.
    FileDialogs::setNameAnswerer([](const QString&) { return QStringLiteral("письмо / подписанное.pdf"); });
    QTest::mouseClick(view->renameButton, Qt::LeftButton);
    EXPECT_EQ(databaseText("SELECT name FROM doc_file"), "письмо / подписанное.pdf");
    EXPECT_EQ(shownNames(view->list), QStringList{QStringLiteral("письмо / подписанное.pdf")});

    // Selects the row again, so that the deletion does not depend on the renaming having kept the
    // selection.
    select(0);
    // The first answer refuses: the question has been asked, but the file must still be in the
    // table.
    boxes.answerNext(QMessageBox::No);
    QTest::mouseClick(view->deleteButton, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(boxes.questionCount(), 1);
    EXPECT_EQ(boxes.boxes().back().text, QStringLiteral("Удалить файл «письмо / подписанное.pdf» из документа?"));
    EXPECT_EQ(databaseInteger("SELECT count(*) FROM doc_file"), 1);
    boxes.answerNext(QMessageBox::Yes);
    QTest::mouseClick(view->deleteButton, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(databaseInteger("SELECT count(*) FROM doc_file"), 0);
    // The file's content is kept in a table of its own, whose rows must go together with the
    // file's.
    EXPECT_EQ(databaseInteger("SELECT count(*) FROM doc_file_chunk"), 0);
    EXPECT_EQ(view->list->topLevelItemCount(), 0);
}

TEST_P(DocumentFilesViewTest, AnotherDesksNewFileIsShownWithoutAReopen) {
    std::istringstream content("скан с другого места");
    // Written over the other desk's connection, so the tab is not told by its own code and has to
    // notice the change itself.
    DocumentFiles(*seat).add({"vhod", kMixed}, {"с другого места.txt", "boris"}, content);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->list->topLevelItemCount() == 1; }, 5000));
    EXPECT_EQ(view->list->topLevelItem(0)->text(4), QStringLiteral("boris"));
}

/// Notes every statement the program's data module runs, from its start on.
class RecordedStatements {
public:
    RecordedStatements() {
        // The wrapper receives the connection just opened and returns the one to be used in its
        // place, so it must be installed before the program starts.
        ADOConnection::setWrapper([this](std::unique_ptr<Connection> opened) -> std::unique_ptr<Connection> {
            auto made = std::make_unique<RecordingConnection>(std::move(opened));
            // The returned pointer hands the recorder over to the program; the one kept here does
            // not own it and must not be used once that connection is gone.
            recording = made.get();
            return made;
        });
    }
    // The wrapper captures this object, so it is removed before the object disappears.
    ~RecordedStatements() { ADOConnection::setWrapper({}); }

    RecordingConnection* recording = nullptr;
};

/// The card's files tab of a program whose statements are noted.
class QuietFilesTabTest : public DocumentFilesViewTest {
protected:
    // As a member it is built before SetUp() runs, and so before startProgram() opens the
    // connection to be recorded.
    RecordedStatements recorded;
};

/// A file another desk adds that the text reader leaves alone, so that it changes nothing after.
void addAtAnotherDesk(Connection& desk, int64_t document, const std::string& name) {
    // The name is part of the content, so two files added to one document differ in their bytes
    // and are not refused as the same file.
    std::istringstream content("скан с другого места: " + name);
    NewFile file(name, "boris");
    file.textState = FileTextState::None;
    DocumentFiles(desk).add({"vhod", document}, file, content);
}

TEST_P(QuietFilesTabTest, NothingIsAskedWhileNothingChangesAndAnotherDesksFileIsReadOnce) {
    ASSERT_NE(recorded.recording, nullptr);
    ASSERT_TRUE(settled());
    // Drops the statements of the start and of the tab's first reading, leaving the record empty
    // for the quiet period.
    recorded.recording->clear();
    // More than two of the live refresh's looks.
    QTest::qWait(2 * LiveRefresh::kIntervalMs + 500);
    // No statement of any kind may have been run, not merely none about files.
    EXPECT_THAT(recorded.recording->statements(), ::testing::ElementsAre());

    addAtAnotherDesk(*seat, kMixed, "с другого места.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->list->topLevelItemCount() == 1; }, 5000));
    // Waits for another look of the live refresh after the file has appeared, so that a second,
    // needless reading would be counted.
    QTest::qWait(LiveRefresh::kIntervalMs + 500);
    EXPECT_EQ(recorded.recording->countContaining("FROM doc_file WHERE"), 1);
    // Another document's new file is no reason to read this one's list again.
    addAtAnotherDesk(*seat, kSingleOpen, "другому документу.txt");
    QTest::qWait(2 * LiveRefresh::kIntervalMs + 500);
    EXPECT_EQ(recorded.recording->countContaining("FROM doc_file WHERE"), 1);
    EXPECT_EQ(view->list->topLevelItemCount(), 1);
}

TEST_P(QuietFilesTabTest, AFileChangedWhileTheTabIsHiddenShowsWhenItIsShownAgain) {
    ASSERT_TRUE(settled());
    // Another tab in front hides the files tab, while the live refresh goes on.
    card->tabs->setCurrentIndex(0);
    recorded.recording->clear();
    addAtAnotherDesk(*seat, kMixed, "пока вкладка скрыта.txt");
    QTest::qWait(2 * LiveRefresh::kIntervalMs + 500);
    EXPECT_EQ(recorded.recording->countContaining("FROM doc_file WHERE"), 0) << "not read while hidden";
    card->tabs->setCurrentWidget(view);
    // Checked without a wait: showing the tab must itself bring the list up to date.
    EXPECT_EQ(shownNames(view->list), QStringList{QStringLiteral("пока вкладка скрыта.txt")});
}

/// The main window's incoming register, without the card.
class RegisterRowFilesTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        startProgram();
        // Found by its type among the main window's children.
        hint = Form1->findChild<RegisterFiles*>();
        ASSERT_NE(hint, nullptr);
        ASSERT_NE(recorded.recording, nullptr);
    }
    /// The middle of the subject cell of the document's row in the incoming grid.
    QPoint rowOf(int64_t document) {
        // Finds the row by the number shown in the grid, so it does not matter how the rows are
        // sorted. The point is in the viewport's coordinates, as both the tool tip and the drop
        // events here need it.
        DBGrid* grid = Form1->DBGrid1;
        int numbers = columnOf(grid, "number");
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (cellText(grid, row, numbers) == QString::number(document))
                return grid->visualRect(grid->model()->index(row, columnOf(grid, "tema"))).center();
        // Records the failure without stopping the test; the caller goes on with a null point.
        ADD_FAILURE() << "no row of document " << document;
        return {};
    }

    RecordedStatements recorded;
    RegisterFiles* hint = nullptr;
};

TEST_P(RegisterRowFilesTest, ARowsToolTipSaysItsDocumentHasFilesAndAFileDroppedOnARowJoinsItsDocument) {
    RegisterFiles::Grid incoming{Form1->DBGrid1, "vhod"};
    std::istringstream content("скан");
    DocumentFiles(*seat).add({"vhod", kMixed}, {"скан.pdf", "boris"}, content);
    EXPECT_THAT(hint->toolTipAt(incoming, rowOf(kMixed)).toStdString(), ::testing::HasSubstr("Файлов в документе: 1"));
    EXPECT_THAT(hint->toolTipAt(incoming, rowOf(kSingleOpen)).toStdString(),
                ::testing::Not(::testing::HasSubstr("Файлов")));

    QString png = makePng(QString::fromStdString((database->dir() / "скан 2.png").string()));
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile(png)});
    // The events go to the viewport because the positions from rowOf() are relative to it, not to
    // the grid's frame.
    QWidget* rows = Form1->DBGrid1->viewport();
    QDragEnterEvent enter(rowOf(kSingleOpen), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &enter);
    // The drop below is sent by hand whatever the answer, so acceptance is checked separately; in
    // a real drag a refused entry gets no drop.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(rowOf(kSingleOpen)), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows, &drop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hint->pendingWork() == 0; }, 10000));
    EXPECT_TRUE(boxes.errors().empty()) << boxes.errors().front().toStdString();
    // Document 2 is the row under the pointer; the file must join it and not the current document.
    EXPECT_EQ(databaseText("SELECT name FROM doc_file WHERE document = 2"), "скан 2.png");
    // The row was asked about earlier and had no files, so the count remembered from then must not
    // be used again.
    EXPECT_THAT(hint->toolTipAt(incoming, rowOf(kSingleOpen)).toStdString(),
                ::testing::HasSubstr("Файлов в документе: 1"));
}

TEST_P(RegisterRowFilesTest, AHoverOverARowCountedAlreadyAsksNothingUntilItsDocumentsFilesChange) {
    RegisterFiles::Grid incoming{Form1->DBGrid1, "vhod"};
    addAtAnotherDesk(*seat, kMixed, "скан.pdf");
    // Forgets what ran before the first hover, so that the count below belongs to the three hovers
    // alone.
    recorded.recording->clear();
    EXPECT_THAT(hint->toolTipAt(incoming, rowOf(kMixed)).toStdString(), ::testing::HasSubstr("Файлов в документе: 1"));
    EXPECT_THAT(hint->toolTipAt(incoming, rowOf(kSingleOpen)).toStdString(),
                ::testing::Not(::testing::HasSubstr("Файлов")));
    EXPECT_THAT(hint->toolTipAt(incoming, rowOf(kMixed)).toStdString(), ::testing::HasSubstr("Файлов в документе: 1"));
    // The first hover counts the files of the rows on screen together. The second row's absence of
    // files is remembered like a number, so neither it nor the repeated hover needs another query.
    EXPECT_EQ(recorded.recording->countContaining("doc_file"), 1) << "the rows shown counted in one query";

    addAtAnotherDesk(*seat, kMixed, "скан 2.pdf");
    // Hovers again and again until the other desk's file has been noticed and the remembered 1 has
    // become 2.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return hint->toolTipAt(incoming, rowOf(kMixed)).contains(QStringLiteral("Файлов в документе: 2")); },
        5000));
    EXPECT_THAT(hint->toolTipAt(incoming, rowOf(kSingleOpen)).toStdString(),
                ::testing::Not(::testing::HasSubstr("Файлов")));
}

// Parameterised tests run only for a suite that is instantiated by name, so each fixture has its
// own line, the derived QuietFilesTabTest included.
INSTANTIATE_TEST_SUITE_P(Engines, RegisterRowFilesTest, ::testing::ValuesIn(testEngines()), engineTestName);

INSTANTIATE_TEST_SUITE_P(Engines, DocumentFilesViewTest, ::testing::ValuesIn(testEngines()), engineTestName);

INSTANTIATE_TEST_SUITE_P(Engines, QuietFilesTabTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
