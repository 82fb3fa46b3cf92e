// docreg-db create --connection: the schema and demo data in an empty PostgreSQL database, all or nothing,
// and the program opening it.
#include "store/Schema.h"
#include "store/Unit3.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the create command on PostgreSQL databases and checks its exit code and output, then reads
// the result through a separate connection. The tests that need a server share a fixture which
// skips them where there is none; each makes its own database and hands the tool its connection
// string. One test also opens the result with the program's data module. The usage errors stand
// outside the fixture, since they need no server.
ProgramRun runTool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), DOCREG_DB_TOOL);
    return runProgram(arguments);
}

// The query must give a row with an integer in its first column, as count(*) does; next() has to
// move to that row before it is read.
int64_t count(Connection& connection, const std::string& sql) {
    auto rows = connection.query(sql);
    rows->next();
    return rows->integerAt(0);
}

class PostgresDbToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto engines = testEngines();
        // A skip in SetUp keeps the test's body from running, so no test below tries to reach a
        // server that is not there.
        if (std::find(engines.begin(), engines.end(), Engine::Postgres) == engines.end())
            GTEST_SKIP() << "needs a PostgreSQL server: run the tests through tools/with-test-postgres.sh";
    }
};

TEST_F(PostgresDbToolTest, CreatesTheSchemaAndDemoDataThatTheProgramOpens) {
    TestDatabase database(Engine::Postgres, false);
    ProgramRun run = runTool({"create", "--demo", "--connection", database.connectionString()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("with demo data in database docreg_test_"));

    auto connection = database.connect();
    for (const TableDef& table : documentSchema()) {
        std::vector<std::string> expected, actual;
        for (const ColumnDef& column : table.columns)
            expected.push_back(column.name + " " + std::string(fieldKindName(column.kind)));
        // PostgreSQL folds unquoted names to lower case, so the name goes through schemaSpelling
        // before it is compared. The lists are compared whole: a missing, extra or reordered
        // column fails as a wrong kind does.
        for (const ColumnInfo& column : connection->tableColumns(table.name))
            actual.push_back(schemaSpelling(table.name, column.name) + " " + std::string(fieldKindName(column.kind)));
        EXPECT_EQ(actual, expected) << table.name;
    }
    EXPECT_GE(count(*connection, "SELECT count(*) FROM vhod"), 24);
    EXPECT_GE(count(*connection, "SELECT count(*) FROM vihod"), 24);
    // Both finished and unfinished assignments must be there, or the check below would see one
    // kind alone.
    EXPECT_GT(count(*connection, "SELECT count(*) FROM VhodMakers WHERE IsDo"), 0);
    EXPECT_GT(count(*connection, "SELECT count(*) FROM VhodMakers WHERE NOT IsDo"), 0);
    for (std::string side : {"vhod", "vihod"}) {
        std::string assignments = side == "vhod" ? "VhodMakers" : "VihodMakers";
        std::string key = side == "vhod" ? "id_vhod" : "id_vihod";
        // Counts documents whose IsDo disagrees with their assignments. With one assignment done
        // and one not, the inner query finds a row, NOT EXISTS is false and IsDo must be false;
        // with none unfinished it must be true.
        EXPECT_EQ(count(*connection, "SELECT count(*) FROM " + side + " d WHERE d.IsDo <> NOT EXISTS (SELECT 1 FROM " +
                                         assignments + " a WHERE a." + key + " = d.number AND NOT a.IsDo)"),
                  0)
            << side;
    }

    // The options must be written and their folder made current before DataModuleCreate, which is
    // given neither a path nor a connection.
    database.writeOptions();
    WorkingDirectory cwd(database.dir());
    TDM dm;
    dm.DataModuleCreate();
    EXPECT_EQ(dm.ADOTableVhod.recordCount(), count(*connection, "SELECT count(*) FROM vhod"));
    EXPECT_FALSE(dm.ADOTableVhod.fieldByName("Source").asString().empty());
    EXPECT_FALSE(dm.ADOTableVhodMakers.fieldByName("MakersFIO").asString().empty());
}

TEST_F(PostgresDbToolTest, WithoutDemoTheTablesAreEmpty) {
    TestDatabase database(Engine::Postgres, false);
    ProgramRun run = runTool({"create", "--connection", database.connectionString()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto connection = database.connect();
    for (const TableDef& table : documentSchema())
        EXPECT_EQ(count(*connection, "SELECT count(*) FROM " + table.name), 0) << table.name;
}

TEST_F(PostgresDbToolTest, ADatabaseWithTheTablesIsLeftAsItWas) {
    TestDatabase database(Engine::Postgres);
    auto connection = database.connect();
    // A row of the test's own: still one afterwards, it shows that the refused run neither emptied
    // the table nor added demo rows to it.
    insertRow(*connection, "makers", "FIO", {Value::text("Иванов И. П.")});
    ProgramRun run = runTool({"create", "--demo", "--connection", database.connectionString()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, HasSubstr("already exists; the database is left as it was"));
    EXPECT_EQ(count(*connection, "SELECT count(*) FROM makers"), 1);
    EXPECT_EQ(count(*connection, "SELECT count(*) FROM vhod"), 0);
}

TEST_F(PostgresDbToolTest, AFailedConnectionNamesTheCauseButNeverThePassword) {
    TestDatabase database(Engine::Postgres, false);
    // The wrong role and password go in front of the database's own string; the server's complaint
    // about no_such_role shows that they were used.
    ProgramRun run = runTool(
        {"create", "--connection", "User ID=no_such_role;Password=Sekr3t-Value;" + database.connectionString()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, HasSubstr("role \"no_such_role\" does not exist"));
    EXPECT_THAT(run.output, Not(HasSubstr("Sekr3t-Value")));
}

TEST(DbToolConnection, UsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
        const char* output;
    };
    // A file database is refused here both when the provider says SQLite and when a Data Source
    // stands without a provider.
    const Case cases[] = {
        {{"create", "--connection"}, "--connection: 1 required STRING missing"},
        {{"create", "--connection", "Provider=PostgreSQL", "--connection", "Provider=PostgreSQL"},
         "--connection: At Most 1 required but received 2"},
        {{"create", "x.db", "--connection", "Provider=PostgreSQL"}, "FILE excludes --connection"},
        {{"create", "--connection", "Provider=SQLite;Data Source=x.db"}, "give a database file as FILE"},
        {{"create", "--connection", "Data Source=x.db"}, "give a database file as FILE"},
    };
    // All of them end with exit code 2, unlike the failures above that come from the database,
    // which give 1.
    for (const Case& c : cases) {
        ProgramRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.output));
        EXPECT_THAT(run.output, HasSubstr("Run with --help for more information."));
    }
}

} // namespace
} // namespace docreg::test
