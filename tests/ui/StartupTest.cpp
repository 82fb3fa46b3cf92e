// Start-up and shutdown: the four objects in order, the error box when the database fails, the exit.
#include "tests/ui/UiFixture.h"

#include "db/SqliteConnection.h"
#include "jet/JetFrames.h"
#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit4.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>

namespace docreg::test {
namespace {

// Starts the whole program on a sound, missing, foreign or old-format database and checks the
// error boxes, the grids and the global window pointers. The fixture tests go through
// startProgram, while the others build their surroundings by hand: the box recorder, the working
// directory and, for Jet files, PATH must be in place before Program is constructed, since its
// constructor already opens the database and may show a box. The Jet tests also write a small
// shell script that answers in place of the real reader.
std::vector<DBGrid*> allGrids() {
    return {Form1->DBGrid1, Form1->DBGrid2, Form1->DBGrid3, Form1->DBGrid4, Form1->DBGrid5, Form1->DBGrid6};
}

TEST_F(ProgramTest, StartsWithTheFourObjectsAndFilledGridsAndClearsThemAtExit) {
    startProgram();
    // The pointers used below are asserted, so a missing object ends the test instead of crashing
    // it.
    ASSERT_NE(Form1, nullptr);
    ASSERT_NE(SpravForm, nullptr);
    ASSERT_NE(DM, nullptr);
    ASSERT_NE(SelectDateForm, nullptr);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_FALSE(SpravForm->isVisible());
    EXPECT_FALSE(SelectDateForm->isVisible());
    // The main window was made before the data module opened, and its controls fill all the same.
    EXPECT_EQ(Form1->DBGrid1->dataset(), &DM->ADOTableVhod);
    EXPECT_EQ(Form1->DBGrid1->model()->rowCount(), kSeededDocuments);
    EXPECT_EQ(Form1->DBGrid3->model()->rowCount(), 2);
    EXPECT_EQ(Form1->DBGrid2->model()->rowCount(), kSeededExecutors);
    EXPECT_EQ(Form1->DBGrid4->model()->rowCount(), kSeededDocuments);
    EXPECT_EQ(Form1->DBGrid6->model()->rowCount(), 2);

    // Destroying the program must also clear the globals: other tests start another one in the
    // same process and would otherwise find pointers to dead windows.
    program.reset();
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(SpravForm, nullptr);
    EXPECT_EQ(DM, nullptr);
    EXPECT_EQ(SelectDateForm, nullptr);
}

TEST(StartupWithoutDatabase, ShowsOneErrorBoxThenTheMainWindowWithEmptyGrids) {
    BoxRecorder boxes;
    TempDir folder;
    // Nothing is put into this folder, which is what leaves the program without a database.
    WorkingDirectory cwd(folder.path());
    Program program;
    showActive(Form1);

    ASSERT_EQ(boxes.boxes().size(), 1u);
    const MessageBox::Request& box = boxes.boxes()[0];
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    // Taken from the running executable, which here is the test binary, so the expected title is
    // not written out.
    EXPECT_EQ(box.title, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_FALSE(box.text.isEmpty());

    for (DBGrid* grid : allGrids()) {
        EXPECT_EQ(grid->model()->rowCount(), 0) << grid->objectName().toStdString();
        EXPECT_GT(grid->model()->columnCount(), 0) << "titles show on an empty grid";
    }
    EXPECT_EQ(Form1->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Номер"));
    // The cast relies on the buttons being numbered from 0 to kButtonCount - 1.
    for (int i = 0; i < DBNavigator::kButtonCount; ++i)
        EXPECT_FALSE(Form1->DBNavigator1->button(static_cast<DBNavigator::Button>(i))->isEnabled()) << i;
}

/// PATH names only `folder` until destroyed, so that the program finds the reader of old files there or nowhere.
class SearchPath {
public:
    // The old value is saved in the initialiser, before the body replaces PATH as a whole. The
    // folder is not put in front of the old list, so a reader installed elsewhere cannot be found.
    explicit SearchPath(const std::filesystem::path& folder) : previous_(qgetenv("PATH")) {
        qputenv("PATH", QByteArray::fromStdString(folder.string()));
    }
    ~SearchPath() { qputenv("PATH", previous_); }
    // A copy would restore PATH a second time, possibly over a value set since.
    SearchPath(const SearchPath&) = delete;
    SearchPath& operator=(const SearchPath&) = delete;

private:
    QByteArray previous_;
};

/// What the program recognises an old Jet file by: its signature, and nothing a reader could make out after it.
void writeJetSignature(const std::filesystem::path& file) {
    // The signature text starts at offset 4, after four zero bytes. They are made by count because
    // a plain literal would end at its first zero. With 15 characters of text and 2000 zeros the
    // file is 2019 bytes long.
    std::string header(4, '\0');
    header += "Standard Jet DB";
    std::ofstream(file, std::ios::binary) << header << std::string(2000, '\0');
}

/// A docreg-db in `folder` whose reader lists the one table `table`, as the reader does for an old file of the
/// program (no such Jet file can be made here: libmdb only reads them).
void writeReaderListing(const std::filesystem::path& folder, const std::string& table) {
    // The calls name no fields, so their order is the agreement with whoever decodes the frame: a
    // text, the count of tables, then for the one table its name, an integer and a count of zero.
    JetFrameWriter catalog(JetFrameType::Catalog);
    catalog.addString("Jet 4");
    catalog.addCount(1);
    catalog.addString(table);
    catalog.addInteger(0);
    catalog.addCount(0);
    // The frame is binary and goes through a file, because a shell script cannot hold zero bytes
    // in its own text or variables.
    std::ofstream(folder / "catalog", std::ios::binary) << catalog.frame();
    const std::filesystem::path tool = folder / "docreg-db";
    // The script sends the frame on descriptor 3 and then reads the same descriptor until the
    // other side closes it, so it does not exit early; the descriptor must therefore work both
    // ways. The full path /bin/cat is needed because PATH names no system folder. The catalog's
    // path stands in single quotes and must hold no apostrophe.
    std::ofstream(tool) << "#!/bin/sh\n/bin/cat '" << (folder / "catalog").string()
                        << "' >&3\n/bin/cat <&3 >/dev/null\n";
    // A newly written file has no execute permission, and without it the script could not be
    // started from PATH.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
}

TEST(StartupOnAJetFile, TheErrorBoxTellsAnOldFileOfTheProgramToConvertFromAnotherProgramsByItsTables) {
    const std::filesystem::path fixtures = DOCREG_JET_FIXTURES;
    // PATH lists folders, so the tool's parent is needed, not the tool itself.
    const std::filesystem::path realTool = std::filesystem::path(DOCREG_DB_TOOL).parent_path();
    TempDir readers;
    const std::filesystem::path listingRegisters = readers.path() / "registers";
    const std::filesystem::path none = readers.path() / "none";
    std::filesystem::create_directories(listingRegisters);
    std::filesystem::create_directories(none);
    writeReaderListing(listingRegisters, "vhod");
    // The fixture path is captured by value: the cases are built from temporary paths that are
    // gone by the time the loop calls make.
    auto copyOf = [](const std::filesystem::path& fixture) {
        return [fixture](const std::filesystem::path& file) { std::filesystem::copy_file(fixture, file); };
    };
    // The three outcomes: the table list was read and has no registers, it was read and has them,
    // or it could not be read.
    enum class Told { AnotherProgram, Convert, CannotTell };
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        std::filesystem::path readerFolder;
        Told told;
    };
    // The same nwind.mdb appears with and without a reader, and the same bare signature with a
    // listing reader and with the real one. Each pair must get different answers, so the verdict
    // comes from the table list and not from the file's header.
    const Case cases[] = {
        {"another program's Jet 3 file", copyOf(fixtures / "nwind.mdb"), realTool, Told::AnotherProgram},
        {"another program's Jet 4 file", copyOf(fixtures / "DateTestDatabase.mdb"), realTool, Told::AnotherProgram},
        {"an old file of the program", writeJetSignature, listingRegisters, Told::Convert},
        {"a damaged old file", writeJetSignature, realTool, Told::CannotTell},
        {"no reader installed", copyOf(fixtures / "nwind.mdb"), none, Told::CannotTell},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case so that the box count starts at zero. Destruction runs in
        // reverse, so the program ends before PATH and the working directory are put back and the
        // folder goes.
        BoxRecorder boxes;
        TempDir folder;
        WorkingDirectory cwd(folder.path());
        SearchPath path(c.readerFolder);
        const std::filesystem::path file = folder.path() / "docs.mdb";
        c.make(file);
        // Taken after the file is made and before the program starts, so a later time would mean
        // the program wrote to it.
        const auto before = std::filesystem::last_write_time(file);
        Program program;

        ASSERT_EQ(boxes.errors().size(), 1u);
        const std::string text = boxes.errors()[0].toStdString();
        const std::string old = file.string();
        const std::string converted = (folder.path() / "docs.sqlite").string();
        // The command names the file in full and puts the result beside it: docs.mdb becomes
        // docs.sqlite in the same folder. Two of the three outcomes end with this text.
        const std::string convert = "docreg-db import \"" + old + "\" \"" + converted +
                                    "\"\nи укажите новый файл в options.ini:\n    "
                                    "ConnectionString=Provider=SQLite;Data Source=" +
                                    converted;
        switch (c.told) {
        case Told::AnotherProgram:
            EXPECT_EQ(text, "«" + old +
                                "» — база данных другой программы, а не этой: в ней нет журналов входящих и исходящих "
                                "документов. Программа такую базу не открывает и ничего в ней не меняет. Укажите в "
                                "options.ini (строка ConnectionString) базу данных этой программы, а если её ещё нет, "
                                "создайте новую командой docreg-db create.");
            break;
        case Told::Convert:
            EXPECT_EQ(text, "Файл «" + old +
                                "» — база данных старого формата (Microsoft Jet), такую программа не открывает. "
                                "Преобразуйте его один раз командой\n    " +
                                convert);
            break;
        case Told::CannotTell:
            // A damaged file and a missing reader both lead here, so the parts common to both are
            // checked and the rest of the text is left open.
            EXPECT_THAT(text, ::testing::StartsWith("Файл «" + old + "» — база данных старого формата"));
            EXPECT_THAT(text, ::testing::HasSubstr("Прочитать список её таблиц не удалось"));
            EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("reader")));
            EXPECT_THAT(text, ::testing::EndsWith(convert));
            break;
        }
        EXPECT_EQ(std::filesystem::last_write_time(file), before);
    }
}

TEST(StartupOnAForeignFile, TheErrorBoxSaysTheFileIsNoDatabaseOfTheProgramAndWhatToDo) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        QString says;
    };
    const Case cases[] = {
        {"a text file renamed",
         [](const std::filesystem::path& file) { std::ofstream(file) << "Список писем на январь\n"; },
         QStringLiteral("вообще не база данных")},
        {"a SQLite file of another program",
         [](const std::filesystem::path& file) {
             auto other = SqliteConnection::createFile(file);
             // Zero is SQLite's default for this header field, so the file carries no mark of the
             // program that made it.
             other->execute("PRAGMA application_id = 0");
             other->execute("CREATE TABLE notes (id integer PRIMARY KEY, body text)");
             other->execute("INSERT INTO notes (body) VALUES ('Позвонить')");
         },
         QStringLiteral("база данных другой программы")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxRecorder boxes;
        TempDir folder;
        WorkingDirectory cwd(folder.path());
        // Both kinds of file get the same name, so the program has to tell them apart by their
        // content.
        const std::filesystem::path file = folder.path() / "docs.mdb";
        c.make(file);
        const auto before = std::filesystem::last_write_time(file);
        Program program;

        ASSERT_EQ(boxes.errors().size(), 1u);
        const QString text = boxes.errors()[0];
        EXPECT_TRUE(text.contains(QString::fromStdString("«" + file.string() + "»"))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("docreg-db create"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("upgrade"))) << "an upgrade would put the registers into it";
        EXPECT_EQ(std::filesystem::last_write_time(file), before);
    }
}

TEST_F(ProgramTest, AMissingTableStopsOpeningThereWithOneErrorBox) {
    seat->execute("DROP TABLE vihod");
    startProgram();

    // Several tables stay closed, yet there is one box: opening stops at the first failure instead
    // of reporting each table after it.
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("vihod"))) << boxes.errors()[0].toStdString();
    // Opened before the failure: filled. From the failing one on: closed and empty.
    EXPECT_EQ(Form1->DBGrid1->model()->rowCount(), kSeededDocuments);
    EXPECT_EQ(Form1->DBGrid2->model()->rowCount(), kSeededExecutors);
    // On an ordinary start this grid and the two below have rows, so zero here shows that their
    // tables were not opened.
    EXPECT_EQ(Form1->DBGrid4->model()->rowCount(), 0);
    EXPECT_EQ(Form1->DBGrid3->model()->rowCount(), 0);
    EXPECT_EQ(Form1->DBGrid6->model()->rowCount(), 0);
}

TEST_F(ProgramTest, ExitAndTheCloseButtonEndTheEventLoop) {
    for (bool byMenu : {true, false}) {
        SCOPED_TRACE(byMenu ? "Выход" : "close button");
        startProgram();
        // Queued before run(), which blocks until the event loop ends and so could not be followed
        // by the closing step.
        QTimer::singleShot(0, [byMenu] {
            if (byMenu)
                Form1->N1->trigger();
            else
                Form1->close();
        });
        EXPECT_EQ(program->run(), 0);
        EXPECT_FALSE(Form1->isVisible());
        // Released before its working directory, so that the next pass can start the program
        // afresh.
        program.reset();
        workingDirectory.reset();
    }
}

} // namespace
} // namespace docreg::test
