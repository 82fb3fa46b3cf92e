// docreg-db: the schema it creates, its demo data, and its refusals.
#include "db/SqliteConnection.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace docreg::test {
namespace {

/// Runs docreg-db with the arguments split at blanks.
ProgramRun runTool(const std::string& arguments) {
    std::vector<std::string> argv = {DOCREG_DB_TOOL};
    std::istringstream words(arguments);
    for (std::string word; words >> word;)
        argv.push_back(word);
    return runProgram(argv);
}

std::vector<std::string> columnsOf(Connection& connection, const std::string& table) {
    std::vector<std::string> columns;
    auto rows = connection.query("SELECT name, type FROM pragma_table_info(?)", {Value::text(table)});
    while (rows->next())
        columns.push_back(std::string(rows->textAt(0)) + " " + std::string(rows->textAt(1)));
    return columns;
}

int64_t count(Connection& connection, const std::string& sql) {
    auto rows = connection.query(sql);
    rows->next();
    return rows->integerAt(0);
}

TEST(DbTool, CreatesTheSchemaWithDemoData) {
    TempDir dir;
    auto file = dir.path() / "docs.mdb";
    ProgramRun run = runTool("create --demo " + file.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    SqliteConnection connection(file);
    using ::testing::ElementsAre;
    EXPECT_THAT(columnsOf(connection, "nosit"), ElementsAre("number INTEGER", "name VARCHAR(100)"));
    EXPECT_THAT(columnsOf(connection, "type_doc"), ElementsAre("number INTEGER", "name VARCHAR(100)"));
    EXPECT_THAT(columnsOf(connection, "source"), ElementsAre("number INTEGER", "name VARCHAR(100)"));
    EXPECT_THAT(columnsOf(connection, "place"), ElementsAre("number INTEGER", "name VARCHAR(100)"));
    EXPECT_THAT(columnsOf(connection, "makers"), ElementsAre("number INTEGER", "FIO VARCHAR(100)"));
    EXPECT_THAT(columnsOf(connection, "vhod"),
                ElementsAre("number INTEGER", "date_control DATETIME", "date_priem DATETIME", "id_type_1 INTEGER",
                            "id_type INTEGER", "id_source INTEGER", "id_palce INTEGER", "tema VARCHAR(50)",
                            "descr TEXT", "on_vihod VARCHAR(50)", "IsDo BOOLEAN"));
    EXPECT_THAT(columnsOf(connection, "vihod"),
                ElementsAre("number INTEGER", "date_control DATETIME", "date_priem DATETIME", "id_type_1 INTEGER",
                            "id_type INTEGER", "id_source INTEGER", "id_palce INTEGER", "tema VARCHAR(50)",
                            "descr TEXT", "id_vhod INTEGER", "IsDo BOOLEAN"));
    EXPECT_THAT(
        columnsOf(connection, "VhodMakers"),
        ElementsAre("number INTEGER", "id_vhod INTEGER", "id_makers INTEGER", "date2 DATETIME", "IsDo BOOLEAN"));
    EXPECT_THAT(
        columnsOf(connection, "VihodMakers"),
        ElementsAre("number INTEGER", "id_makers INTEGER", "date2 DATETIME", "IsDo BOOLEAN", "id_vihod INTEGER"));
    EXPECT_EQ(count(connection, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('nosit', "
                                "'type_doc', 'source', 'place', 'makers', 'vhod', 'vihod', 'VhodMakers', "
                                "'VihodMakers')"),
              9);

    EXPECT_GE(count(connection, "SELECT count(*) FROM vhod"), 24);
    EXPECT_GE(count(connection, "SELECT count(*) FROM vihod"), 24);
    EXPECT_GT(count(connection, "SELECT count(*) FROM VhodMakers WHERE IsDo = 1"), 0);
    EXPECT_GT(count(connection, "SELECT count(*) FROM VhodMakers WHERE IsDo = 0"), 0);
    EXPECT_GT(count(connection, "SELECT count(*) FROM VihodMakers"), 0);
    // The demo documents' done flags agree with their assignments.
    for (std::string side : {"vhod", "vihod"}) {
        std::string assignments = side == "vhod" ? "VhodMakers" : "VihodMakers";
        std::string key = side == "vhod" ? "id_vhod" : "id_vihod";
        EXPECT_EQ(count(connection, "SELECT count(*) FROM " + side + " d WHERE d.IsDo <> NOT EXISTS (SELECT 1 FROM " +
                                        assignments + " a WHERE a." + key + " = d.number AND a.IsDo = 0)"),
                  0)
            << side;
    }
    // Every reference the demo documents make names an existing row.
    EXPECT_EQ(count(connection, "SELECT count(*) FROM vhod WHERE id_source NOT IN (SELECT number FROM source)"), 0);
    EXPECT_EQ(count(connection, "SELECT count(*) FROM VihodMakers WHERE id_makers NOT IN (SELECT number FROM makers)"),
              0);
}

TEST(DbTool, EmptyDatabaseWithoutDemo) {
    TempDir dir;
    auto file = dir.path() / "empty.db";
    ASSERT_EQ(runTool("create " + file.string()).exitCode, 0);
    SqliteConnection connection(file);
    EXPECT_EQ(count(connection, "SELECT count(*) FROM vhod"), 0);
    EXPECT_EQ(count(connection, "SELECT count(*) FROM makers"), 0);
}

TEST(DbTool, RefusesToOverwriteAnExistingFile) {
    TempDir dir;
    auto file = dir.path() / "docs.mdb";
    std::ofstream(file) << "precious";
    ProgramRun run = runTool("create --demo " + file.string());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_THAT(run.output, ::testing::HasSubstr("already exists"));
    std::stringstream content;
    content << std::ifstream(file).rdbuf();
    EXPECT_EQ(content.str(), "precious");
}

TEST(DbTool, UsageAndErrors) {
    struct Case {
        const char* arguments;
        int exitCode;
        const char* output;
    };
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
    };
    for (const Case& c : cases) {
        ProgramRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << ": " << run.output;
        EXPECT_THAT(run.output, ::testing::HasSubstr(c.output)) << c.arguments;
    }
}

} // namespace
} // namespace docreg::test
