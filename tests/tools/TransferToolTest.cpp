// docreg-db import and copy as a user runs them: refusals, progress, the count at the end, no half-made target,
// and the demo database's round trip SQLite -> PostgreSQL -> SQLite, counters included.
#include "db/SqliteConnection.h"
#include "store/Schema.h"
#include "store/Unit3.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/TableRows.h"
#include "tests/common/TestDatabase.h"
#include "tests/tools/ToolRun.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs docreg-db's commands on files in a temporary folder and judges them by exit code, output
// and what is left behind. The copy tests start from demoDatabase, which creates a demo file with
// the tool itself and then deletes rows directly through SqliteConnection. Failures are provoked
// by damaging that file or by handing over fixtures and files that are not the program's, and
// filesIn then shows whether a target remained. The tests that copy to PostgreSQL sit in a fixture
// of their own, which skips them when that engine is not among testEngines().
const std::filesystem::path kFixtures = DOCREG_JET_FIXTURES;

/// A demo database in `dir`, its last incoming document and last assignment deleted, so that their counters run
/// ahead of the highest keys left.
std::filesystem::path demoDatabase(const std::filesystem::path& dir) {
    std::filesystem::path file = dir / "demo.db";
    ProgramRun run = runTool({"create", "--demo", file.string()});
    // A fatal ASSERT needs a function that returns void, so a failed create is reported by an
    // exception, which ends the calling test with the tool's output as its message.
    if (run.exitCode != 0)
        throw std::runtime_error(run.output);
    SqliteConnection connection(file);
    // Of 48 incoming documents 47 stay, while the counter remains at 48: a copy that set its
    // counter from max(number) would hand out 48 again, where the source goes on with 49.
    connection.execute("DELETE FROM vhod WHERE number = (SELECT max(number) FROM vhod)");
    connection.execute("DELETE FROM VihodMakers WHERE number = (SELECT max(number) FROM VihodMakers)");
    return file;
}

TEST(TransferTool, ImportRefusesAFileWithoutTheProgramsTablesAndMakesNothing) {
    TempDir dir;
    ProgramRun run = runTool({"import", (kFixtures / "nwind.mdb").string(), (dir.path() / "docs.sqlite").string()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("docreg-db: Nothing was copied: The source holds no registers of this program. "
                                      "It lacks the tables nosit, type_doc, source, place, makers, vhod, vihod, "
                                      "VhodMakers, VihodMakers."));
    // An empty ElementsAre means an empty folder: neither docs.sqlite nor a temporary file beside
    // it may remain.
    EXPECT_THAT(filesIn(dir.path()), ElementsAre());
}

TEST(TransferTool, RefusesATargetFileThatExists) {
    TempDir dir;
    std::filesystem::path demo = demoDatabase(dir.path());
    std::filesystem::path target = dir.path() / "taken.db";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the tool starts. The content is no database on purpose: the refusal has to come from the
    // file's existence alone.
    std::ofstream(target) << "an office's own file";
    // Both commands are tried on the same target, so the content check after the loop covers the
    // two of them together.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"copy", demo.string(), target.string()},
          std::vector<std::string>{"import", (kFixtures / "DateTestDatabase.mdb").string(), target.string()}}) {
        ProgramRun run = runTool(command);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_THAT(run.output, HasSubstr("'" + target.string() + "' already exists; it is left as it is."));
    }
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an office's own file");
    // The list also rules out a side file left next to the target by either refusal.
    EXPECT_THAT(filesIn(dir.path()), ElementsAre("demo.db", "taken.db"));
}

TEST(TransferTool, ShowsABarOnATerminalAndEndsWithTheCountOfEveryTable) {
    TempDir dir;
    std::filesystem::path demo = demoDatabase(dir.path());

    // runTool gives the tool no terminal, so the progress comes as one plain line per table, fit
    // for a log.
    ProgramRun logged = runTool({"copy", demo.string(), (dir.path() / "logged.db").string()});
    ASSERT_EQ(logged.exitCode, 0) << logged.output;
    EXPECT_THAT(logged.output, HasSubstr("Copying vhod: 47 rows\n"));
    // The bar opens with a bracket; none in the whole output means no bar was drawn into the log.
    EXPECT_THAT(logged.output, Not(HasSubstr("[")));
    // The heading and the nosit line are matched as one string, which fixes the column widths and
    // puts nosit first in the table of counts.
    EXPECT_THAT(logged.output, HasSubstr("    table               source        copy\n"
                                         "    nosit                    5           5\n"));
    EXPECT_THAT(logged.output, HasSubstr("    vhod                    47          47\n"));
    EXPECT_THAT(logged.output, HasSubstr("Every table holds as many rows as in the source.\n"
                                         "The change log of the copy starts afresh.\n"));
    EXPECT_THAT(logged.output, Not(HasSubstr("left behind")));

    // The same copy again, to a second target, because the first one now exists and would be
    // refused.
    ProgramRun shown =
        runProgramOnTerminal({DOCREG_DB_TOOL, "copy", demo.string(), (dir.path() / "shown.db").string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    // Each drawing of the bar starts with a carriage return to overwrite the one before. All 30
    // places are filled at 47 of 47; the table name is padded to 13 characters, so that the
    // brackets of vhod and VihodMakers stand in one column.
    EXPECT_THAT(shown.output, HasSubstr("\rvhod         [" + std::string(30, '#') + "] 47 of 47"));
    // Only the end of the last table's bar is checked for a line break; it reads \r\n because the
    // terminal turns the newline into both characters.
    EXPECT_THAT(shown.output, HasSubstr("\rVihodMakers  [" + std::string(30, '#') + "] 57 of 57\r\n"));
    EXPECT_THAT(shown.output, Not(HasSubstr("Copying")));
}

TEST(TransferTool, AFailedCopyLeavesNoFileBehind) {
    TempDir dir;
    std::filesystem::path demo = demoDatabase(dir.path());
    // SQLite keeps a text longer than its column; the program's schema does not take it.
    SqliteConnection(demo).execute("UPDATE vhod SET tema = ? WHERE number = 30", {Value::text(std::string(60, 'x'))});
    ProgramRun run = runTool({"copy", demo.string(), (dir.path() / "copy.db").string()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // The message has to lead the user to the row: table, key, column, the 60 characters found and
    // the 50 allowed.
    EXPECT_THAT(run.output, HasSubstr("Nothing was copied: vhod number 30: tema holds 60 characters, more than the 50 "
                                      "the column takes"));
    // copy.db did not exist before the command, so it must be gone after the failure, while the
    // source stays.
    EXPECT_THAT(filesIn(dir.path()), ElementsAre("demo.db"));
}

TEST(TransferTool, AValueThatIsNoIntegerInAnIntegerColumnNamesTheTableTheRowAndItsKind) {
    TempDir dir;
    std::filesystem::path demo = demoDatabase(dir.path());
    struct Case {
        std::string value;
        std::string said;
    };
    // The value goes into the UPDATE as SQL text, not as a parameter: 2.5 is a decimal literal and
    // x'0102' a blob literal of two bytes. SQLite's integer affinity converts neither, so both are
    // stored with their own kind in the integer column.
    for (const Case& c : {Case{"2.5", "the decimal number 2.5"}, Case{"x'0102'", "binary data of 2 bytes"}}) {
        {
            // The block ends the connection before the tool opens the file. The second round
            // overwrites the same row, so each message concerns just one wrong value.
            SqliteConnection connection(demo);
            connection.execute("UPDATE vihod SET id_vhod = " + c.value + " WHERE number = 2");
        }
        ProgramRun run = runTool({"copy", demo.string(), (dir.path() / "copy.db").string()});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_THAT(run.output, HasSubstr("docreg-db: Nothing was copied: vihod number 2: The column id_vhod holds " +
                                          c.said + ", which is not an integer"));
        // This also matters for the next round, which uses the same target name: a leftover
        // copy.db would be refused as existing before the value was read.
        EXPECT_THAT(filesIn(dir.path()), ElementsAre("demo.db"));
    }
}

TEST(TransferTool, AFileThatIsNoDatabaseOfTheProgramIsNamedAndLeftAlone) {
    TempDir dir;
    const std::filesystem::path text = dir.path() / "letters.db";
    std::ofstream(text) << "Список писем на январь\n";
    const std::filesystem::path other = dir.path() / "notes.sqlite";
    // A valid SQLite file with a foreign table, in contrast to the plain text above: the engine
    // can open it, so it has to be told apart by its tables.
    SqliteConnection::createFile(other)->execute("CREATE TABLE notes (id integer PRIMARY KEY, body text)");
    struct Case {
        std::filesystem::path file;
        std::string says;
    };
    // Two different answers are expected: the text is no database at all, while the SQLite and the
    // Jet file are databases of another program.
    const Case cases[] = {{text, "вообще не база данных"},
                          {other, "база данных другой программы"},
                          {kFixtures / "nwind.mdb", "база данных другой программы"}};
    for (const Case& c : cases) {
        // One command that only reads and one that also writes a file, as both have to refuse the
        // source in the same words.
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"report", "overdue", c.file.string()},
              std::vector<std::string>{"export", "incoming", c.file.string(), "--csv",
                                       (dir.path() / "out.csv").string()}}) {
            SCOPED_TRACE(c.file.string() + " " + command[0]);
            ProgramRun refused = runTool(command);
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_THAT(refused.output, HasSubstr("«" + c.file.string() + "» — "));
            EXPECT_THAT(refused.output, HasSubstr(c.says));
            // The refusal names the command that makes a proper database.
            EXPECT_THAT(refused.output, HasSubstr("docreg-db create"));
        }
    }
    // Opening the file must not have added the program's own tables to it; notes is still the only
    // one.
    EXPECT_EQ(SqliteConnection(other).tableNames(), std::vector<std::string>{"notes"})
        << "the other program's file was changed";
}

TEST(TransferTool, TheProgramAndTheToolNameTheCommandThatConvertsAnOldJetFile) {
    TempDir dir;
    // The folder becomes the current one, so the relative name docs.mdb in the next line lands
    // there, and the data module, which is given no path here, reports that very file.
    WorkingDirectory cwd(dir.path());
    std::filesystem::copy_file(kFixtures / "DateTestDatabase.mdb", "docs.mdb");
    std::string old = (dir.path() / "docs.mdb").string();
    std::string converted = (dir.path() / "docs.sqlite").string();
    // The data module tells the old file by its signature, and by its tables where it has the tool to list them.
    const std::pair<std::vector<std::string>, NotADatabaseReason> readers[] = {
        {{}, NotADatabaseReason::JetFileUnread},
        {{DOCREG_DB_TOOL, "jet-reader"}, NotADatabaseReason::OtherProgram},
    };
    // Without a reader the file is known only as an unread Jet file; with the tool's jet-reader
    // command its tables show that it belongs to another program.
    for (const auto& [reader, reason] : readers) {
        // A new data module for each reader, and the reader is set before DataModuleCreate, the
        // call that is expected to throw.
        TDM dm;
        dm.ADOConnection1.setJetReader(reader);
        DatabaseError refusal = thrownError([&] { dm.DataModuleCreate(); });
        EXPECT_EQ(refusal.kind(), DatabaseErrorKind::NotADatabase);
        EXPECT_EQ(refusal.notADatabaseReason(), reason);
        EXPECT_EQ(refusal.path(), old);
    }

    // The tool reads what the old file holds: none of the registers, so it is another program's database.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"upgrade", old}, std::vector<std::string>{"copy", old, converted}}) {
        ProgramRun refused = runTool(command);
        EXPECT_EQ(refused.exitCode, 1) << command[0];
        EXPECT_THAT(refused.output, HasSubstr("«" + old + "» — база данных другой программы")) << command[0];
        // Advice to import would be useless here, as import refuses a file without the registers
        // too.
        EXPECT_THAT(refused.output, Not(HasSubstr("import"))) << command[0];
    }

    // A file the reader cannot make out is an old file to convert, as far as the tool can tell; the tool says so in
    // the words the error box uses.
    std::string unreadable = (dir.path() / "unreadable.mdb").string();
    // The signature text stands at offset 4 with only zero bytes around it, 2019 bytes in all:
    // enough to be taken for a Jet file, with no tables to read. The zeros are built as
    // std::string, since a literal passed as a C string would end at the first of them.
    std::ofstream(unreadable, std::ios::binary) << std::string(4, '\0') << "Standard Jet DB" << std::string(2000, '\0');
    std::string unreadableConverted = (dir.path() / "unreadable.sqlite").string();
    ProgramRun refused = runTool({"upgrade", unreadable});
    EXPECT_EQ(refused.exitCode, 1);
    // The whole output is compared, not a part of it, because the user is meant to copy the
    // command and the options.ini line. The suggested target is the old path with its extension
    // changed to .sqlite.
    EXPECT_EQ(refused.output, "docreg-db: '" + unreadable +
                                  "' is a database of the old format (Microsoft Jet), which this program does "
                                  "not open. Convert it once with\n    docreg-db import \"" +
                                  unreadable + "\" \"" + unreadableConverted +
                                  "\"\nand name the new file in options.ini:\n    "
                                  "ConnectionString=Provider=SQLite;Data Source=" +
                                  unreadableConverted + "\n");
    // Removed so that the list at the end of the test can expect docs.mdb alone.
    std::filesystem::remove(unreadable);

    // The command runs as given: this test file holds no registers, so it is refused, naming what is missing.
    ProgramRun run = runTool({"import", old, converted});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("It lacks the tables nosit, type_doc"));
    EXPECT_THAT(filesIn(dir.path()), ElementsAre("docs.mdb"));
}

class TransferToolOnServer : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp keeps the test body from running, so the tests below can create their
    // server database without asking again.
    void SetUp() override {
        auto engines = testEngines();
        if (std::find(engines.begin(), engines.end(), Engine::Postgres) == engines.end())
            GTEST_SKIP() << "needs a PostgreSQL server: run the tests through tools/with-test-postgres.sh";
    }
};

TEST_F(TransferToolOnServer, RoundTripKeepsEveryRowAndEveryCounter) {
    TempDir dir;
    std::filesystem::path demo = demoDatabase(dir.path());
    TestDatabase server(Engine::Postgres);
    std::filesystem::path back = dir.path() / "back.db";

    ProgramRun there = runTool({"copy", demo.string(), server.connectionString()});
    ASSERT_EQ(there.exitCode, 0) << there.output;
    ProgramRun home = runTool({"copy", server.connectionString(), back.string()});
    ASSERT_EQ(home.exitCode, 0) << home.output;
    // The source is named as a database here, by the start of its name, and not as a file.
    EXPECT_THAT(home.output, HasSubstr("Copied database docreg_test_"));

    SqliteConnection original(demo);
    auto copy = server.connect();
    SqliteConnection returned(back);
    // The original comes first; the index comparison further down relies on that order and
    // measures sides 1 and 2 against side 0.
    std::vector<Connection*> sides = {&original, copy.get(), &returned};
    for (const TableDef& table : documentSchema()) {
        // Read before the inserts below, which add a row to each side and would spoil the
        // comparison.
        Rows rows = tableRows(original, table);
        EXPECT_FALSE(rows.empty()) << table.name;
        // Every column, the card's included, holds a value somewhere, so that the comparison below covers it.
        for (size_t column = 0; column < table.columns.size(); ++column)
            EXPECT_TRUE(
                std::any_of(rows.begin(), rows.end(), [column](const auto& row) { return !row[column].isNull(); }))
                << table.name << "." << table.columns[column].name;
        EXPECT_EQ(tableRows(*copy, table), rows) << table.name;
        EXPECT_EQ(tableRows(returned, table), rows) << table.name;
        // The next row gets the next number on every side, not a deleted last row's number again.
        int64_t next = original.counterValue(table.name, "number") + 1;
        for (Connection* side : sides) {
            side->execute("INSERT INTO " + table.name + " DEFAULT VALUES");
            EXPECT_EQ(side->lastInsertId(table.name), next) << table.name;
        }
    }
    // The insert in the loop moved the counter from 48 to 49; this pins the number itself, which
    // the comparison between the sides does not.
    EXPECT_EQ(original.counterValue("vhod", "number"), 49);
    // The rules and their counters came along: a document registered on each side gets the same next index.
    for (const char* table : {"vhod", "vihod"}) {
        std::vector<std::string> indexes;
        for (Connection* side : sides) {
            side->execute(std::string("INSERT INTO ") + table + " (tema) VALUES ('Новый')");
            indexes.push_back(firstColumn(*side, std::string("SELECT reg_index FROM ") + table + " WHERE number = ?",
                                          {Value::integer(side->lastInsertId(table))})
                                  .at(0));
        }
        // Three missing indexes would be equal as well, so the original must first be shown to
        // have been given one.
        EXPECT_NE(indexes[0], "(null)") << table;
        EXPECT_EQ(indexes[1], indexes[0]) << table;
        EXPECT_EQ(indexes[2], indexes[0]) << table;
    }
}

TEST_F(TransferToolOnServer, AFailedImportOrCopyLeavesTheServerDatabaseAsItWas) {
    TempDir dir;
    std::filesystem::path demo = demoDatabase(dir.path());
    // Sixty characters for a column of 50: the copy is refused because of its data, not because of
    // the connection or the source's kind.
    SqliteConnection(demo).execute("UPDATE vhod SET tema = ? WHERE number = 30", {Value::text(std::string(60, 'x'))});
    TestDatabase server(Engine::Postgres);

    ProgramRun copy = runTool({"copy", demo.string(), server.connectionString()});
    EXPECT_EQ(copy.exitCode, 1) << copy.output;
    EXPECT_THAT(copy.output, HasSubstr("tema holds 60 characters"));
    // A server database cannot be deleted like a half-made file, so the message promises that it
    // is unchanged, and the table list at the end checks that.
    EXPECT_THAT(copy.output, HasSubstr("; the database is left as it was"));
    // This refusal has another cause, a source without the registers, and passes the target
    // through --connection.
    ProgramRun import =
        runTool({"import", (kFixtures / "nwind.mdb").string(), "--connection", server.connectionString()});
    EXPECT_EQ(import.exitCode, 1) << import.output;
    EXPECT_THAT(import.output, HasSubstr("It lacks the tables nosit"));
    // One check for both failures: the database began without tables, so tables created for the
    // copy must have gone with its rows.
    EXPECT_THAT(server.connect()->tableNames(), ElementsAre());
}

} // namespace
} // namespace docreg::test
