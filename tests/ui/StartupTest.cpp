// Start-up and shutdown: the four objects in order, the error box when the database fails, the exit.
#include "tests/ui/UiFixture.h"

#include "db/SqliteConnection.h"
#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit4.h"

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

std::vector<DBGrid*> allGrids() {
    return {Form1->DBGrid1, Form1->DBGrid2, Form1->DBGrid3, Form1->DBGrid4, Form1->DBGrid5, Form1->DBGrid6};
}

TEST_F(ProgramTest, StartsWithTheFourObjectsAndFilledGridsAndClearsThemAtExit) {
    startProgram();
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

    program.reset();
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(SpravForm, nullptr);
    EXPECT_EQ(DM, nullptr);
    EXPECT_EQ(SelectDateForm, nullptr);
}

TEST(StartupWithoutDatabase, ShowsOneErrorBoxThenTheMainWindowWithEmptyGrids) {
    BoxRecorder boxes;
    TempDir folder;
    WorkingDirectory cwd(folder.path());
    Program program;
    showActive(Form1);

    ASSERT_EQ(boxes.boxes().size(), 1u);
    const MessageBox::Request& box = boxes.boxes()[0];
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(box.title, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_FALSE(box.text.isEmpty());

    for (DBGrid* grid : allGrids()) {
        EXPECT_EQ(grid->model()->rowCount(), 0) << grid->objectName().toStdString();
        EXPECT_GT(grid->model()->columnCount(), 0) << "titles show on an empty grid";
    }
    EXPECT_EQ(Form1->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Номер"));
    for (int i = 0; i < DBNavigator::kButtonCount; ++i)
        EXPECT_FALSE(Form1->DBNavigator1->button(static_cast<DBNavigator::Button>(i))->isEnabled()) << i;
}

TEST(StartupOnAJetFile, TheErrorBoxSaysInRussianWhatTheFileIsAndGivesTheCommandThatConvertsIt) {
    BoxRecorder boxes;
    TempDir folder;
    WorkingDirectory cwd(folder.path());
    // What the program recognises an old Jet file by: its signature.
    std::string header(4, '\0');
    header += "Standard Jet DB";
    std::ofstream("docs.mdb", std::ios::binary) << header << std::string(2000, '\0');
    Program program;

    const std::string old = (folder.path() / "docs.mdb").string();
    const std::string converted = (folder.path() / "docs.sqlite").string();
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(boxes.errors()[0].toStdString(),
              "Файл «" + old +
                  "» — база данных старого формата (Microsoft Jet), такую программа не открывает. Преобразуйте "
                  "его один раз командой\n    docreg-db import \"" +
                  old + "\" \"" + converted +
                  "\"\nи укажите новый файл в options.ini:\n    "
                  "ConnectionString=Provider=SQLite;Data Source=" +
                  converted);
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

    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("vihod"))) << boxes.errors()[0].toStdString();
    // Opened before the failure: filled. From the failing one on: closed and empty.
    EXPECT_EQ(Form1->DBGrid1->model()->rowCount(), kSeededDocuments);
    EXPECT_EQ(Form1->DBGrid2->model()->rowCount(), kSeededExecutors);
    EXPECT_EQ(Form1->DBGrid4->model()->rowCount(), 0);
    EXPECT_EQ(Form1->DBGrid3->model()->rowCount(), 0);
    EXPECT_EQ(Form1->DBGrid6->model()->rowCount(), 0);
}

TEST_F(ProgramTest, ExitAndTheCloseButtonEndTheEventLoop) {
    for (bool byMenu : {true, false}) {
        SCOPED_TRACE(byMenu ? "Выход" : "close button");
        startProgram();
        QTimer::singleShot(0, [byMenu] {
            if (byMenu)
                Form1->N1->trigger();
            else
                Form1->close();
        });
        EXPECT_EQ(program->run(), 0);
        EXPECT_FALSE(Form1->isVisible());
        program.reset();
        workingDirectory.reset();
    }
}

} // namespace
} // namespace docreg::test
