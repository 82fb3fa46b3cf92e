// docreg-db, run as a user runs it: the schema and demo data it makes on each engine, the program opening them,
// and its refusals and usage errors.
#include "db/SqliteConnection.h"
#include "store/ChangeLogSchema.h"
#include "store/Schema.h"
#include "store/SchemaUpgrade.h"
#include "store/SchemaVersion.h"
#include "store/Unit3.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/OlderSchema.h"
#include "tests/common/ProgramRun.h"
#include "tests/tools/ToolRun.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>
#include <tuple>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

/// The test's own database for docreg-db to fill: a file it makes itself (so the test's empty file goes first),
/// or an empty database on the test server.
class CreatedDatabase {
public:
    // The file has to be gone before create(), because the tool refuses a path that already
    // exists, whatever the file holds.
    explicit CreatedDatabase(Engine engine) : database_(engine) {
        if (engine == Engine::Sqlite)
            std::filesystem::remove(database_.dir() / "docs.mdb");
    }
    /// The arguments of `docreg-db create` that name this database.
    std::vector<std::string> target() const {
        // A SQLite file has to be named as FILE: the tool rejects --connection with a SQLite
        // connection string as a usage error, which DbToolConnection.UsageErrors checks.
        if (database_.engine() == Engine::Sqlite)
            return {(database_.dir() / "docs.mdb").string()};
        return {"--connection", database_.connectionString()};
    }
    // Puts together, for example, create --demo followed by target(). The result is returned
    // unchecked, so each test asserts the exit code itself. One call per object: a second would
    // meet the tables or the file made by the first.
    ProgramRun create(bool demo) const {
        std::vector<std::string> arguments = {"create"};
        if (demo)
            arguments.push_back("--demo");
        for (const std::string& argument : target())
            arguments.push_back(argument);
        return runTool(arguments);
    }
    const TestDatabase& database() const { return database_; }

private:
    TestDatabase database_;
};

class DbToolTest : public ::testing::TestWithParam<Engine> {};

TEST_P(DbToolTest, CreatesTheSchemaWithDemoDataThatTheProgramOpens) {
    CreatedDatabase created(GetParam());
    ProgramRun run = created.create(true);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The SQLite text is matched up to the end of its line, so no database name may follow it. On
    // the server only the beginning of the name is compared.
    EXPECT_THAT(run.output, HasSubstr(GetParam() == Engine::Sqlite ? "with demo data\n"
                                                                   : "with demo data in database docreg_test_"));

    auto connection = created.database().connect();
    // Compares what the database really stores with the schema the program is built on, table by
    // table, so that a difference is reported with the table's name.
    for (const TableDef& table : documentSchema())
        EXPECT_EQ(storedColumns(*connection, table), schemaColumns(table)) << table.name;
    EXPECT_EQ(storedSchemaVersion(*connection), kSchemaVersion);
    EXPECT_GE(integerOf(*connection, "SELECT count(*) FROM vhod"), 24);
    EXPECT_GE(integerOf(*connection, "SELECT count(*) FROM vihod"), 24);
    // Every reference the demo documents make names an existing row.
    EXPECT_EQ(integerOf(*connection, "SELECT count(*) FROM vhod WHERE id_source NOT IN (SELECT number FROM source)"),
              0);
    // An assignment with a null id_makers does not count as a broken reference, since NOT IN
    // yields null for it.
    EXPECT_EQ(
        integerOf(*connection, "SELECT count(*) FROM VihodMakers WHERE id_makers NOT IN (SELECT number FROM makers)"),
        0);

    // The references to outgoing letters read as a Russian office writes them.
    auto references = connection->query("SELECT on_vihod FROM vhod WHERE on_vihod IS NOT NULL");
    // Counts the references checked. Without the final check that there was at least one, the loop
    // would pass on demo data that has none.
    int referenceCount = 0;
    for (; references->next(); ++referenceCount)
        EXPECT_THAT(std::string(references->textAt(0)),
                    ::testing::MatchesRegex("Исх\\. № [0-9]+ от [0-3][0-9]\\.[01][0-9]\\.20[0-9][0-9]"));
    EXPECT_GT(referenceCount, 0);

    // The program reads its connection from options.ini in the working directory, so the file is
    // written and the folder entered before DataModuleCreate. As cwd is declared before dm, dm is
    // destroyed while the folder is still the current one.
    created.database().writeOptions();
    WorkingDirectory cwd(created.database().dir());
    TDM dm;
    dm.DataModuleCreate();
    // The program must show as many documents as plain SQL counts over a separate connection.
    EXPECT_EQ(dm.ADOTableVhod.recordCount(), integerOf(*connection, "SELECT count(*) FROM vhod"));
    // Source and MakersFIO are not columns of the two tables, which store id_source and id_makers.
    // A text here shows that the program resolved those numbers to names in the source and makers
    // tables.
    EXPECT_FALSE(dm.ADOTableVhod.fieldByName("Source").asString().empty());
    EXPECT_FALSE(dm.ADOTableVhodMakers.fieldByName("MakersFIO").asString().empty());
}

TEST_P(DbToolTest, WithoutDemoTheTablesAreEmpty) {
    CreatedDatabase created(GetParam());
    ProgramRun run = created.create(false);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto connection = created.database().connect();
    for (const TableDef& table : documentSchema())
        EXPECT_EQ(integerOf(*connection, "SELECT count(*) FROM " + table.name), 0) << table.name;
}

// Runs the same command twice on one database: the first run must list each addition, the second
// must find nothing to do.
TEST_P(DbToolTest, UpgradeAddsTheDoneDatesToAnOlderDatabaseOnce) {
    TestDatabase database(GetParam());
    createOlderDatabase(database);
    std::vector<std::string> arguments = database.toolArguments();
    // toolArguments() names just the database, so the command goes in front of it. That moves the
    // file's path to arguments[1], which the next line reads on SQLite.
    arguments.insert(arguments.begin(), "upgrade");
    std::string name = GetParam() == Engine::Sqlite ? arguments[1] : "database docreg_test_";

    ProgramRun run = runTool(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Upgraded " + name));
    EXPECT_THAT(run.output, HasSubstr(":\n  added VhodMakers.date_done: "));
    EXPECT_THAT(run.output, HasSubstr("\n  added VihodMakers.date_done: "));
    EXPECT_THAT(run.output, HasSubstr("\n  added change_log: "));
    // The text in brackets tells that the older database held no version at all, as opposed to a
    // lower one.
    EXPECT_THAT(run.output, HasSubstr("\n  recorded the schema version " + std::to_string(kSchemaVersion) +
                                      " (it recorded none)\n"));
    // Each check opens a connection of its own after the tool has ended, so it sees what was
    // committed and not something cached earlier.
    EXPECT_TRUE(hasDoneDates(*database.connect()));
    EXPECT_TRUE(hasChangeLog(*database.connect()));
    EXPECT_EQ(storedSchemaVersion(*database.connect()), kSchemaVersion);

    // An upgrade must be repeatable: the second run succeeds with exit code 0 and says that it
    // changed nothing.
    run = runTool(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr(name));
    EXPECT_THAT(run.output, HasSubstr(" is up to date; nothing was changed\n"));
}

TEST_P(DbToolTest, UpgradeOnlyRecordsTheVersionOfADatabaseThatHasEverythingElse) {
    TestDatabase database(GetParam());
    // Made with the current generation's tables but with no version recorded, so the number is the
    // one thing the upgrade has to write.
    createOlderDatabase(database, kSchemaVersion);
    std::vector<std::string> arguments = database.toolArguments();
    arguments.insert(arguments.begin(), "upgrade");

    ProgramRun run = runTool(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr(":\n  recorded the schema version " + std::to_string(kSchemaVersion) +
                                      " (it recorded none)\n"));
    // The tool must decide by what the database holds. If it took a missing version for the first
    // generation, it would report additions here.
    EXPECT_THAT(run.output, Not(HasSubstr("added")));
    EXPECT_EQ(storedSchemaVersion(*database.connect()), kSchemaVersion);
}

/// Runs the docreg-db command that a message gives on a line of its own through the shell, as a user pasting it
/// would; the tool's name stands for the one built.
ProgramRun runCommandIn(const std::string& message) {
    // The line break and four spaces set the command apart from a mention of the tool within a
    // sentence.
    const std::string start = "\n    docreg-db ";
    size_t at = message.find(start);
    // Exit code -1 fails the callers' check for 0, and the text shows them the message that lacked
    // the command.
    if (at == std::string::npos)
        return {-1, "no docreg-db command in: " + message};
    at += start.size();
    // Takes the rest of the line. If the command ends the message, find() returns npos, and the
    // huge count that results makes substr() stop at the end of the text.
    std::string line = message.substr(at, message.find('\n', at) - at);
    // The single quotes keep the tool's path one word. The arguments go in just as the message
    // gave them, so the shell interprets the quoting that the message itself chose, and wrong
    // quoting would fail here.
    return runProgram({"/bin/sh", "-c", "'" + std::string(DOCREG_DB_TOOL) + "' " + line});
}

/// The program opening a database of each schema version: the current one works, an older one is refused with the
/// command that upgrades it, which then works, a newer one is refused naming both versions.
TEST_P(DbToolTest, TheProgramOpensOnlyADatabaseOfItsOwnSchemaVersion) {
    const std::string current = std::to_string(kSchemaVersion);
    struct Case {
        const char* what;
        int version;      ///< the generation made
        int recorded;     ///< the version it records, 0 for none
        const char* told; ///< how the message names the database's version
    };
    // The third case has the current tables and merely records a number one higher, so the refusal
    // can rest on the number alone. Its null told marks it as the case for which no upgrade is
    // offered.
    const Case cases[] = {
        {"the first generation, recording none", 1, 0, "версия её схемы не записана"},
        {"a generation recording its version", 3, 3, "версия её схемы 3"},
        {"a newer version", kSchemaVersion, kSchemaVersion + 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabase database(GetParam());
        // The connection stays open as a second seat through the whole case: it prepares the
        // database and later reads the version that the refusal left behind.
        auto seat = createOlderDatabase(database, c.version);
        if (c.recorded)
            writeSchemaVersion(*seat, c.recorded);
        // Written in the old schema and read again at the end, so it shows that the upgrade keeps
        // existing documents.
        insertRow(*seat, "vhod", "tema", {Value::text("Первый")});
        // A password in options.ini stays out of the command shown.
        std::ofstream(database.dir() / "options.ini")
            << "[Options]\nConnectionString=" << database.connectionString() << ";Password=\"s3;cret\"\n";
        // The stream above was a temporary, so options.ini is flushed and closed by the time the
        // program reads it from this folder.
        WorkingDirectory cwd(database.dir());
        TDM dm;
        DatabaseError refusal = thrownError([&] { dm.DataModuleCreate(); });
        EXPECT_EQ(refusal.kind(), DatabaseErrorKind::SchemaVersion);
        // The exception carries both numbers, with 0 for a database that records none;
        // schemaVersionAdvice builds its message from that exception.
        EXPECT_EQ(refusal.recordedVersion(), c.recorded);
        EXPECT_EQ(refusal.programVersion(), kSchemaVersion);
        std::string message = schemaVersionAdvice(refusal);
        // A refusal must leave nothing half open, since the same dm opens the database again after
        // the upgrade.
        EXPECT_FALSE(dm.ADOConnection1.connected());
        EXPECT_FALSE(dm.ADOTableNosit.active());
        // For a database that records no version, storedSchemaVersion gives 0 on SQLite but -1 on
        // the server, while the exception gives 0 on both.
        const int64_t noneRecorded = GetParam() == Engine::Sqlite ? 0 : -1;
        EXPECT_EQ(storedSchemaVersion(*seat), c.recorded ? c.recorded : noneRecorded) << "the refusal writes nothing";
        // A newer database ends its case here: the whole message is compared, so it cannot contain
        // an upgrade command, and there is none to run.
        if (!c.told) {
            EXPECT_EQ(message, "База данных создана более новой версией программы: версия её схемы " +
                                   std::to_string(c.recorded) + ", а эта программа работает с версией " + current +
                                   ". Откройте её более новой версией программы.");
            continue;
        }
        // Built from the connection string without the password that options.ini added. As the
        // whole message is compared with it below, a password shown anywhere in the message would
        // fail the test.
        std::string command = GetParam() == Engine::Sqlite
                                  ? "docreg-db upgrade \"" + (database.dir() / "docs.mdb").string() + "\""
                                  : "docreg-db upgrade --connection \"" + database.connectionString() + "\"";
        EXPECT_EQ(message, "База данных создана прежней версией программы: " + std::string(c.told) +
                               ", а эта программа работает с версией " + current +
                               ". Обновите её один раз командой\n    " + command +
                               "\nи запустите программу снова. Обновление вносится целиком или не вносится вовсе.");

        // The command is taken out of the message and run, so the advice is shown to work and not
        // merely to read well.
        ProgramRun upgrade = runCommandIn(message);
        ASSERT_EQ(upgrade.exitCode, 0) << upgrade.output;
        // The same data module that was refused before the upgrade must now open, without being
        // made anew.
        dm.DataModuleCreate();
        EXPECT_EQ(dm.ADOTableVhod.fieldByName("tema").asString(), "Первый");
    }
}

TEST(DbToolOnFile, TheCommandNamesTheFileTheDefaultConnectionOpensWhateverItsFolderIsCalled) {
    // SQLite alone, because this concerns how a file's path is written into a shell command.
    TestDatabase database(Engine::Sqlite);
    createOlderDatabase(database);
    // Characters a shell would take for its own, unless the command quotes them.
    std::filesystem::path folder = database.dir() / "Дела \"офиса\" $HOME `id` \\ 50%";
    std::filesystem::create_directory(folder);
    // The file moves after the older schema was made in it. The connection that
    // createOlderDatabase returned was not kept, so this test holds none to the old path.
    std::filesystem::rename(database.dir() / "docs.mdb", folder / "docs.mdb");
    // No options.ini is written, so the program falls back on its default connection, which opens
    // docs.mdb in the current folder.
    WorkingDirectory cwd(folder);
    TDM dm;
    std::string message = schemaVersionAdvice(thrownError([&] { dm.DataModuleCreate(); }));
    // Just the start of the command is checked. Whether the quoting is right is left to the shell,
    // which runs the command next.
    EXPECT_THAT(message, HasSubstr("\n    docreg-db upgrade \""));

    ProgramRun upgrade = runCommandIn(message);
    ASSERT_EQ(upgrade.exitCode, 0) << upgrade.output;
    // The tool reports the path it received. Had the shell expanded $HOME, run id or dropped a
    // backslash or quote, the path would differ from the real one.
    EXPECT_THAT(upgrade.output, HasSubstr("Upgraded " + (folder / "docs.mdb").string() + ":\n"));
    dm.DataModuleCreate();
    EXPECT_TRUE(dm.ADOConnection1.connected());
}

INSTANTIATE_TEST_SUITE_P(Engines, DbToolTest, ::testing::ValuesIn(testEngines()), engineTestName);

/// On each engine, for each register: the demo assignments are some done, some open, and the documents' done flags
/// agree with them.
class DemoRegisterTest : public ::testing::TestWithParam<std::tuple<Engine, std::string>> {};

// Runs for one register at a time, with the table and column names taken from the schema, so the
// same statements serve both registers.
TEST_P(DemoRegisterTest, DoneExactlyWhenNoAssignmentIsOpen) {
    const auto& [engine, assignmentTable] = GetParam();
    // Points at an element of documentSchema() and is used long after the loop, so that function
    // has to return a lasting object and not a temporary.
    const TableDef* assignments = nullptr;
    for (const TableDef& table : documentSchema())
        if (table.name == assignmentTable)
            assignments = &table;
    // Stops the test before the pointer is used, should the schema no longer have a table of this
    // name.
    ASSERT_NE(assignments, nullptr);
    CreatedDatabase created(engine);
    ASSERT_EQ(created.create(true).exitCode, 0);
    auto connection = created.database().connect();
    // Both kinds must occur, or the comparisons below could hold merely because one side of the
    // rule is absent.
    for (int done : {0, 1})
        EXPECT_GT(integerOf(*connection, "SELECT count(*) FROM " + assignments->name + " WHERE IsDo = ?",
                            {Value::integer(done)}),
                  0)
            << "IsDo " << done;
    // Counts the documents whose flag disagrees with their assignments. With one assignment done
    // and one open, an open one exists, NOT EXISTS is false, and a document flagged done would be
    // counted. A document without assignments has no open one, so it must be flagged done.
    EXPECT_EQ(integerOf(*connection,
                        "SELECT count(*) FROM " + assignments->ownerTable +
                            " d WHERE d.IsDo <> NOT EXISTS (SELECT 1 FROM " + assignments->name + " a WHERE a." +
                            assignments->ownerColumn + " = d.number AND a.IsDo = ?)",
                        {Value::integer(0)}),
              0);
    EXPECT_GT(integerOf(*connection, "SELECT count(*) FROM " + assignments->ownerTable + " WHERE IsDo = ?",
                        {Value::integer(1)}),
              0)
        << "some documents are done";
    // A done demo assignment carries the day it was done, an open one none.
    EXPECT_EQ(integerOf(*connection,
                        "SELECT count(*) FROM " + assignments->name + " WHERE (IsDo = ?) <> (" +
                            assignments->doneDateColumn + " IS NOT NULL)",
                        {Value::integer(1)}),
              0);
}

// Each engine is combined with each of the two assignment tables, so two engines give four runs.
INSTANTIATE_TEST_SUITE_P(EnginesAndRegisters, DemoRegisterTest,
                         ::testing::Combine(::testing::ValuesIn(testEngines()),
                                            ::testing::Values("VhodMakers", "VihodMakers")),
                         engineAndTableTestName);

std::vector<std::string> declaredColumns(Connection& connection, const std::string& table) {
    std::vector<std::string> columns;
    auto rows = connection.query("SELECT name, type FROM pragma_table_info(?)", {Value::text(table)});
    while (rows->next())
        columns.push_back(std::string(rows->textAt(0)) + " " + std::string(rows->textAt(1)));
    return columns;
}

TEST(DbTool, TheSqliteFileDeclaresTheSchemasTypes) {
    TempDir dir;
    auto file = dir.path() / "docs.mdb";
    ASSERT_EQ(runTool("create " + file.string()).exitCode, 0);
    SqliteConnection connection(file);
    using ::testing::ElementsAre;
    // ElementsAre compares the order and number of the columns as well as their texts, so a column
    // added to the schema has to be added here at the same place.
    for (const char* table : {"nosit", "type_doc", "source", "place"})
        EXPECT_THAT(declaredColumns(connection, table), ElementsAre("number INTEGER", "name VARCHAR(100)")) << table;
    EXPECT_THAT(declaredColumns(connection, "makers"), ElementsAre("number INTEGER", "FIO VARCHAR(100)"));
    EXPECT_THAT(declaredColumns(connection, "vhod"),
                ElementsAre("number INTEGER", "date_control DATETIME", "date_priem DATETIME", "id_type_1 INTEGER",
                            "id_type INTEGER", "id_source INTEGER", "id_palce INTEGER", "tema VARCHAR(50)",
                            "descr TEXT", "on_vihod VARCHAR(50)", "IsDo BOOLEAN", "sender_number VARCHAR(30)",
                            "sender_date DATETIME", "attachment_sheets INTEGER", "signed_by VARCHAR(60)",
                            "sheets INTEGER", "attachments INTEGER", "id_access INTEGER", "id_case INTEGER",
                            "resolution TEXT", "resolution_author VARCHAR(60)", "resolution_date DATETIME",
                            "id_controller INTEGER", "reg_index VARCHAR(50)"));
    EXPECT_THAT(declaredColumns(connection, "vihod"),
                ElementsAre("number INTEGER", "date_control DATETIME", "date_priem DATETIME", "id_type_1 INTEGER",
                            "id_type INTEGER", "id_source INTEGER", "id_palce INTEGER", "tema VARCHAR(50)",
                            "descr TEXT", "id_vhod INTEGER", "IsDo BOOLEAN", "addressee VARCHAR(100)",
                            "signed_by VARCHAR(60)", "sheets INTEGER", "attachments INTEGER", "id_access INTEGER",
                            "id_case INTEGER", "resolution TEXT", "resolution_author VARCHAR(60)",
                            "resolution_date DATETIME", "id_controller INTEGER", "reg_index VARCHAR(50)"));
    EXPECT_THAT(declaredColumns(connection, "VhodMakers"),
                ElementsAre("number INTEGER", "id_vhod INTEGER", "id_makers INTEGER", "date2 DATETIME", "IsDo BOOLEAN",
                            "date_done DATETIME"));
    // The two assignment tables differ in order: id_vihod comes after IsDo here, while id_vhod
    // comes second in VhodMakers. Code that reads columns by position cannot treat them alike.
    EXPECT_THAT(declaredColumns(connection, "VihodMakers"),
                ElementsAre("number INTEGER", "id_makers INTEGER", "date2 DATETIME", "IsDo BOOLEAN", "id_vihod INTEGER",
                            "date_done DATETIME"));
    // SQLite finds a table whatever the case of its name, but compares these strings exactly, so
    // this also checks the spelling: vhodmakers would not be counted. Further tables in the file
    // do not matter.
    EXPECT_EQ(integerOf(connection, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('nosit', "
                                    "'type_doc', 'source', 'place', 'makers', 'vhod', 'vihod', 'VhodMakers', "
                                    "'VihodMakers')"),
              9);
}

TEST(DbTool, TheNewFileIsTheOwnersOnly) {
    TempDir dir;
    auto file = dir.path() / "docs.mdb";
    ProgramRun run = runTool("create " + file.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    using std::filesystem::perms;
    // The office's documents are nobody else's business until the owner shares the file on purpose.
    EXPECT_EQ(std::filesystem::status(file).permissions() & perms::all, perms::owner_read | perms::owner_write);
}

TEST(DbTool, RefusesToOverwriteAnExistingFile) {
    TempDir dir;
    auto file = dir.path() / "docs.mdb";
    // Content that is no database, so that any write by the tool would show in the comparison at
    // the end.
    std::ofstream(file) << "precious";
    ProgramRun run = runTool("create --demo " + file.string());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_THAT(run.output, HasSubstr("already exists"));
    std::stringstream content;
    // Copies the file whole. If the tool had emptied it, nothing would be inserted and the
    // comparison would fail on an empty string.
    content << std::ifstream(file).rdbuf();
    EXPECT_EQ(content.str(), "precious");
}

TEST(DbTool, UsageAndErrors) {
    struct Case {
        const char* arguments;
        int exitCode;
        const char* output;
    };
    // Exit code 0 goes with help and version, 2 with a command line that cannot be accepted, and 1
    // with an accepted command whose work fails. Thus vacuum with -1 days gives 2, although its
    // file is missing too, while vacuum on a missing file alone gives 1.
    const Case cases[] = {
        {"--help", 0, "Usage: docreg-db [OPTIONS] SUBCOMMAND"},
        {"create -h", 0, "Usage: docreg-db create [OPTIONS] [FILE]"},
        {"--version", 0, "docreg-db 1."},
        {"", 2, "A subcommand is required"},
        {"drop x.db", 2, "A subcommand is required"},
        {"create", 2, "create needs a FILE or --connection STRING"},
        {"create --bogus x.db", 2, "not expected: --bogus"},
        {"create a.db b.db", 2, "not expected: b.db"},
        {"create /nonexistent-folder/x.db", 1, "/nonexistent-folder/x.db"},
        {"upgrade", 2, "upgrade needs a FILE or --connection STRING"},
        {"upgrade /nonexistent-folder/x.db", 1, "Could not find file '/nonexistent-folder/x.db'"},
        {"vacuum", 2, "vacuum needs a FILE or --connection STRING"},
        {"vacuum --keep-days -1 x.db", 2, "--keep-days: Value -1 not in range 0 to 36500"},
        {"vacuum /nonexistent-folder/x.db", 1, "Could not find file '/nonexistent-folder/x.db'"},
    };
    for (const Case& c : cases) {
        ProgramRun run = runTool(std::string(c.arguments));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << ": " << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.output)) << c.arguments;
    }
}

/// Each command's help says what it needs, as its refusals do.
TEST(DbTool, HelpSaysWhatACommandRequires) {
    struct Case {
        const char* arguments;
        std::vector<std::string> said;
        std::vector<std::string> notSaid;
    };
    // The two commands share the wording about CSV but differ in its ending: export must be given
    // a file to write, while report shows its result when --csv is left out. The notSaid texts
    // catch one command taking over the other's wording.
    const Case cases[] = {
        {"export --help",
         {"Needs the register, the database (FILE or --connection) and the file to write (--csv or --xlsx).",
          "CSV (UTF-8, fields separated by ';'); --csv or --xlsx is required",
          "Excel workbook; --csv or --xlsx is required"},
         {"instead of showing it"}},
        {"report --help", {"CSV (UTF-8, fields separated by ';') instead of showing it"}, {"is required"}},
    };
    for (const Case& c : cases) {
        ProgramRun run = runTool(std::string(c.arguments));
        EXPECT_EQ(run.exitCode, 0) << c.arguments << ": " << run.output;
        for (const std::string& text : c.said)
            EXPECT_THAT(run.output, HasSubstr(text)) << c.arguments;
        for (const std::string& text : c.notSaid)
            EXPECT_THAT(run.output, Not(HasSubstr(text))) << c.arguments;
    }
}

TEST(DbToolConnection, UsageErrors) {
    struct Case {
        // A list and not one string, because "Provider=SQLite;Data Source=x.db" contains a space
        // and has to reach the tool as a single argument.
        std::vector<std::string> arguments;
        const char* output;
    };
    // The last case names no provider and is treated like the SQLite one before it, so a
    // connection string meant for a server has to name its provider.
    const Case cases[] = {
        {{"create", "--connection"}, "--connection: 1 required STRING missing"},
        {{"create", "--connection", "Provider=PostgreSQL", "--connection", "Provider=PostgreSQL"},
         "--connection: At Most 1 required but received 2"},
        {{"create", "x.db", "--connection", "Provider=PostgreSQL"}, "FILE excludes --connection"},
        {{"create", "--connection", "Provider=SQLite;Data Source=x.db"}, "give a database file as FILE"},
        {{"create", "--connection", "Data Source=x.db"}, "give a database file as FILE"},
    };
    for (const Case& c : cases) {
        ProgramRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.output));
        EXPECT_THAT(run.output, HasSubstr("Run with --help for more information."));
    }
}

class PostgresDbToolTest : public PostgresOnlyTest {};

TEST_F(PostgresDbToolTest, ADatabaseWithTheTablesIsLeftAsItWas) {
    DocumentDatabase database(Engine::Postgres, DocumentDatabase::Contents::EmptyTables);
    auto connection = database.connect();
    // One row of its own in makers, with vhod left empty: demo data written in spite of the
    // refusal would change the first count or the second.
    insertRow(*connection, "makers", "FIO", {Value::text("Иванов И. П.")});
    ProgramRun run = runTool({"create", "--demo", "--connection", database.connectionString()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, HasSubstr("already exists; the database is left as it was"));
    EXPECT_EQ(integerOf(*connection, "SELECT count(*) FROM makers"), 1);
    EXPECT_EQ(integerOf(*connection, "SELECT count(*) FROM vhod"), 0);
}

TEST_F(PostgresDbToolTest, AFailedConnectionNamesTheCauseButNeverThePassword) {
    TestDatabase database(Engine::Postgres);
    ProgramRun run = runTool(
        {"create", "--connection", "User ID=no_such_role;Password=Sekr3t-Value;" + database.connectionString()});
    EXPECT_EQ(run.exitCode, 1);
    // The server's own reason must get through to the user, while the password given beside the
    // role must not appear anywhere in the output.
    EXPECT_THAT(run.output, HasSubstr("role \"no_such_role\" does not exist"));
    EXPECT_THAT(run.output, Not(HasSubstr("Sekr3t-Value")));
}

} // namespace
} // namespace docreg::test
