// The assignments' done date on every engine: the trigger that keeps it, and the upgrade that brings a database of
// each earlier generation up to the current schema version, all or nothing, its history's triggers as a new one's.
#include "store/SchemaUpgrade.h"
#include "db/DateTime.h"
#include "store/ChangeLogSchema.h"
#include "store/FileSchema.h"
#include "store/HistorySchema.h"
#include "store/RowCounts.h"
#include "store/SchemaVersion.h"
#include "store/TextSearchSchema.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/OlderSchema.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string text(Connection& connection, const std::string& sql, const std::vector<Value>& parameters = {}) {
    auto rows = connection.query(sql, parameters);
    if (!rows->next())
        return "(no row)";
    return rows->isNull(0) ? "NULL" : std::string(rows->textAt(0));
}

/// Whether a stored date-time falls on the day the test ran (read before and after, in case midnight passed).
bool isToday(const std::string& stored, const DateTime& before, const DateTime& after) {
    auto date = DateTime::parse(stored);
    if (!date)
        return false;
    DateTime day{date->year, date->month, date->day};
    return day == before || day == after;
}

class DoneDateTest : public ::testing::TestWithParam<Engine> {};

TEST_P(DoneDateTest, FollowsTheDoneMarkOnBothAssignmentTables) {
    struct Case {
        const char* what;
        Value isDo;         ///< the assignment as inserted
        Value doneDate;     ///< its date_done as inserted
        const char* change; ///< the SET list of an update, or nullptr for none
        const char* expect; ///< "today", "NULL" or the date kept
    };
    // '1' and '0' are what both engines take for a yes/no column in a statement's text.
    const Case cases[] = {
        {"an open assignment marked done", Value::integer(0), Value(), "IsDo = '1'", "today"},
        {"one without a mark marked done", Value(), Value(), "IsDo = '1'", "today"},
        {"a done one marked done again", Value::integer(1), Value::text("2026-01-05"), "IsDo = '1'", "2026-01-05"},
        {"a done one reopened", Value::integer(1), Value::text("2026-01-05"), "IsDo = '0'", "NULL"},
        {"an open one given another date", Value::integer(0), Value(), "date2 = '2026-02-01'", "NULL"},
        {"one that arrives done", Value::integer(1), Value(), nullptr, "NULL"},
    };
    DocumentDatabase database(GetParam(), DocumentDatabase::Contents::EmptyTables);
    auto connection = database.connect();
    for (const auto& [table, key] : {std::pair{"VhodMakers", "id_vhod"}, std::pair{"VihodMakers", "id_vihod"}})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(table) + ": " + c.what);
            int64_t number =
                insertRow(*connection, table, std::string(key) + ", id_makers, date2, IsDo, date_done",
                          {Value::integer(1), Value::integer(1), Value::text("2026-01-02"), c.isDo, c.doneDate});
            DateTime before = DateTime::today();
            if (c.change)
                connection->execute("UPDATE " + std::string(table) + " SET " + c.change + " WHERE number = ?",
                                    {Value::integer(number)});
            DateTime after = DateTime::today();
            std::string stored = text(*connection, "SELECT date_done FROM " + std::string(table) + " WHERE number = ?",
                                      {Value::integer(number)});
            if (std::string(c.expect) == "today")
                EXPECT_TRUE(isToday(stored, before, after)) << stored;
            else
                EXPECT_EQ(stored, c.expect);
        }
}

INSTANTIATE_TEST_SUITE_P(Engines, DoneDateTest, ::testing::ValuesIn(testEngines()), engineTestName);

/// The descriptions of the steps of a version after `version`, in order, but for those at the indexes `present`.
std::vector<std::string> stepsAfter(int version, std::initializer_list<size_t> present = {}) {
    std::vector<std::string> texts;
    const auto& steps = schemaUpgradeSteps();
    for (size_t index = 0; index < steps.size(); ++index)
        if (steps[index].version > version && std::find(present.begin(), present.end(), index) == present.end())
            texts.push_back(steps[index].description);
    return texts;
}

class SchemaUpgradeTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<TestDatabase>(GetParam());
        connection = createOlderDatabase(*database);
        insertRow(*connection, "makers", "FIO", {Value::text("Иванов И. П.")});
        insertRow(*connection, "vhod", "tema, IsDo", {Value::text("Первый"), Value::integer(0)});
        insertRow(*connection, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
                  {Value::integer(1), Value::integer(1), Value::text("2026-01-12"), Value::integer(0)});
        insertRow(*connection, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
                  {Value::integer(1), Value::integer(1), Value::text("2026-01-13"), Value::integer(1)});
    }

    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<Connection> connection;
};

TEST_P(SchemaUpgradeTest, AddsTheDoneDatesKeepingEveryRowAndThenHasNothingToAdd) {
    EXPECT_FALSE(hasDoneDates(*connection));
    EXPECT_EQ(upgradeSchema(*connection).added, stepsAfter(1));
    EXPECT_TRUE(hasDoneDates(*connection));
    EXPECT_EQ(storedSchemaVersion(*connection), kSchemaVersion);
    // The registers' index of numbers and done marks, by the name the server keeps.
    std::string indexes = GetParam() == Engine::Sqlite
                              ? "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE '%_number_IsDo'"
                              : "SELECT count(*) FROM pg_indexes WHERE indexname LIKE '%_number_isdo'";
    EXPECT_EQ(text(*connection, indexes), "2");
    EXPECT_TRUE(hasColumn(*connection, "VIHODMAKERS", "Date_Done"));
    EXPECT_EQ(text(*connection, "SELECT count(*) FROM VhodMakers WHERE date_done IS NULL"), "2");
    EXPECT_EQ(text(*connection, "SELECT date2 FROM VhodMakers WHERE number = 2"), "2026-01-13");

    // The trigger came with the column.
    DateTime before = DateTime::today();
    connection->execute("UPDATE VhodMakers SET IsDo = ? WHERE number = 1", {Value::integer(1)});
    EXPECT_TRUE(
        isToday(text(*connection, "SELECT date_done FROM VhodMakers WHERE number = 1"), before, DateTime::today()));

    SchemaUpgradeResult again = upgradeSchema(*connection);
    EXPECT_THAT(again.added, ElementsAre());
    EXPECT_FALSE(again.marked);
    EXPECT_EQ(again.fromVersion, kSchemaVersion);
    // A second seat finds the database upgraded too.
    EXPECT_TRUE(hasDoneDates(*database->connect()));
    EXPECT_EQ(storedSchemaVersion(*database->connect()), kSchemaVersion);
}

TEST_P(SchemaUpgradeTest, AddsOnlyWhatIsMissing) {
    for (const std::string& statement : schemaUpgradeSteps().at(1).statements(connection->dialect()))
        connection->execute(statement);
    EXPECT_FALSE(hasDoneDates(*connection));
    EXPECT_EQ(upgradeSchema(*connection).added, stepsAfter(1, {1}));
    EXPECT_TRUE(hasDoneDates(*connection));
}

TEST_P(SchemaUpgradeTest, AFailingStepLeavesTheDatabaseAsItWas) {
    // Something of that name is in the way of the outgoing side's trigger; the incoming side comes first.
    if (GetParam() == Engine::Sqlite)
        connection->execute("CREATE TRIGGER VihodMakers_done_date AFTER UPDATE ON VihodMakers BEGIN SELECT 1; END");
    else
        connection->execute("CREATE FUNCTION VihodMakers_done_date() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$BEGIN RETURN NEW; END$$");
    EXPECT_THAT(errorMessage([&] { upgradeSchema(*connection); }), HasSubstr("already exists"));
    EXPECT_FALSE(hasColumn(*connection, "VhodMakers", "date_done"));
    EXPECT_FALSE(hasColumn(*connection, "VihodMakers", "date_done"));
    EXPECT_EQ(text(*connection, "SELECT count(*) FROM VhodMakers"), "2");
    EXPECT_EQ(readSchemaVersion(*connection), 0) << "no version recorded";
    // The connection is usable again: the transaction is over.
    EXPECT_NO_THROW(connection->beginTransaction());
    connection->rollback();
}

TEST_P(SchemaUpgradeTest, ADatabaseWithoutTheDocumentTablesIsRefused) {
    TestDatabase empty(GetParam());
    EXPECT_THAT(errorMessage([&] { upgradeSchema(*empty.connect()); }), HasSubstr("VhodMakers"));
}

TEST_P(SchemaUpgradeTest, ANewerDatabaseIsRefusedNamingBothVersions) {
    DocumentDatabase newer(GetParam(), DocumentDatabase::Contents::EmptyTables);
    auto seat = newer.connect();
    writeSchemaVersion(*seat, kSchemaVersion + 1);
    EXPECT_EQ(errorMessage([&] { upgradeSchema(*seat); }),
              "The database has the schema version " + std::to_string(kSchemaVersion + 1) +
                  " of a newer docreg; this docreg-db knows the versions up to " + std::to_string(kSchemaVersion));
    EXPECT_EQ(storedSchemaVersion(*seat), kSchemaVersion + 1);
}

TEST(SchemaUpgradeSteps, RunInTheOrderOfTheirVersionsUpToTheCurrentOne) {
    int previous = 1;
    for (const SchemaUpgradeStep& step : schemaUpgradeSteps()) {
        EXPECT_GE(step.version, previous) << step.description;
        EXPECT_LE(step.version, kSchemaVersion) << step.description;
        previous = step.version;
    }
    EXPECT_EQ(previous, kSchemaVersion) << "the current version has its steps";
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaUpgradeTest, ::testing::ValuesIn(testEngines()), engineTestName);

/// A database of each earlier generation, as the versions before the mark left it or as one that records its
/// version, with a document and its assignments in it.
class OlderGenerationTest : public ::testing::TestWithParam<Engine> {};

TEST_P(OlderGenerationTest, EachComesUpToTheCurrentSchemaKeepingItsRows) {
    struct Case {
        int version;
        bool marked; ///< the database records its version
    };
    // A database that records no version is looked at step by step, and should come to the same steps.
    const Case cases[] = {{1, false}, {2, false}, {3, false}, {4, false}, {7, false},
                          {2, true},  {3, true},  {4, true},  {7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + (c.marked ? ", recorded" : ", not recorded"));
        TestDatabase database(GetParam());
        auto connection = createOlderDatabase(database, c.version);
        if (c.marked)
            writeSchemaVersion(*connection, c.version);
        insertRow(*connection, "makers", "FIO", {Value::text("Иванов И. П.")});
        insertRow(*connection, "vhod", "tema, IsDo", {Value::text("Первый"), Value::integer(0)});
        insertRow(*connection, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
                  {Value::integer(1), Value::integer(1), Value::text("2026-01-12"), Value::integer(0)});

        SchemaUpgradeResult result = upgradeSchema(*connection);
        EXPECT_EQ(result.added, stepsAfter(c.version));
        EXPECT_EQ(result.fromVersion, c.marked ? c.version : 0);
        EXPECT_TRUE(result.marked);
        EXPECT_EQ(storedSchemaVersion(*connection), kSchemaVersion);

        // What a database made now has: every column, the log, the kept counts.
        for (const TableDef& table : documentSchema())
            EXPECT_EQ(storedColumns(*connection, table), schemaColumns(table)) << table.name;
        EXPECT_TRUE(hasChangeLog(*connection));
        EXPECT_TRUE(hasTextSearch(*connection));
        EXPECT_TRUE(hasHistory(*connection));
        EXPECT_TRUE(hasFileTables(*connection));
        // The log watches the lists that came after it too.
        insertRow(*connection, "access_mark", "name", {Value::text("Для служебного пользования")});
        EXPECT_EQ(text(*connection, "SELECT count(*) FROM change_log WHERE table_name = 'access_mark'"), "1");
        EXPECT_EQ(RowCounts(*connection).rowCount("vhod"), 1);
        EXPECT_EQ(text(*connection, "SELECT tema FROM vhod WHERE number = 1"), "Первый");
        EXPECT_EQ(text(*connection, "SELECT date2 FROM VhodMakers WHERE number = 1"), "2026-01-12");
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, OlderGenerationTest, ::testing::ValuesIn(testEngines()), engineTestName);

/// The history's triggers and, on a server, their functions' bodies, by name.
std::vector<std::string> historyTriggers(Connection& connection) {
    if (connection.dialect() == SqlDialect::Sqlite)
        return firstColumn(connection, "SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'trigger' AND"
                                       " name LIKE 'doc_history%' ORDER BY name");
    std::vector<std::string> triggers =
        firstColumn(connection, "SELECT pg_get_triggerdef(oid) FROM pg_trigger WHERE tgname LIKE 'doc_history%'"
                                " ORDER BY tgname");
    for (const std::string& function : firstColumn(connection, "SELECT proname || ': ' || prosrc FROM pg_proc"
                                                               " WHERE proname LIKE 'doc_history%' ORDER BY proname"))
        triggers.push_back(function);
    return triggers;
}

/// A database of schema version 8 as it was made then: the history's triggers on the numbering's tables too.
std::unique_ptr<Connection> createVersion8WithNumberingHistory(const TestDatabase& database) {
    auto connection = createOlderDatabase(database, 8);
    std::vector<TableDef> numbering;
    for (const TableDef& table : documentSchema())
        if (!table.keepsHistory) {
            numbering.push_back(table);
            numbering.back().keepsHistory = true;
        }
    EXPECT_EQ(numbering.size(), 2u);
    for (const std::string& statement : historyTriggerStatements(connection->dialect(), numbering))
        connection->execute(statement);
    writeSchemaVersion(*connection, 8);
    return connection;
}

class HistoryTriggerUpgradeTest : public ::testing::TestWithParam<Engine> {};

TEST_P(HistoryTriggerUpgradeTest, FromAnyVersionTheHistorysTriggersEndAsInANewDatabase) {
    DocumentDatabase fresh(GetParam(), DocumentDatabase::Contents::EmptyTables);
    std::vector<std::string> made = historyTriggers(*fresh.connect());
    ASSERT_FALSE(made.empty());

    TestDatabase first(GetParam());
    auto fromFirst = createOlderDatabase(first, 1);
    upgradeSchema(*fromFirst);
    EXPECT_EQ(historyTriggers(*fromFirst), made);

    TestDatabase eighth(GetParam());
    auto fromEighth = createVersion8WithNumberingHistory(eighth);
    ASSERT_NE(historyTriggers(*fromEighth), made) << "the numbering's triggers are there to be taken away";
    EXPECT_EQ(upgradeSchema(*fromEighth).added, stepsAfter(8));
    EXPECT_EQ(historyTriggers(*fromEighth), made);
    EXPECT_TRUE(hasFileHistory(*fromEighth));
}

TEST_P(HistoryTriggerUpgradeTest, AFailingFileTriggerLeavesTheNumberingsTriggersAsTheyWere) {
    TestDatabase database(GetParam());
    auto connection = createVersion8WithNumberingHistory(database);
    std::vector<std::string> before = historyTriggers(*connection);
    // Something of the name of the last of the step's triggers is in the way.
    if (GetParam() == Engine::Sqlite)
        connection->execute("CREATE TRIGGER doc_history_doc_file_DELETE AFTER DELETE ON doc_file BEGIN SELECT 1; END");
    else
        connection->execute("CREATE TRIGGER doc_history_doc_file_rename AFTER UPDATE ON doc_file"
                            " FOR EACH ROW EXECUTE FUNCTION doc_file_log()");
    std::vector<std::string> inTheWay = historyTriggers(*connection);
    EXPECT_THAT(errorMessage([&] { upgradeSchema(*connection); }), HasSubstr("already exists"));
    EXPECT_EQ(historyTriggers(*connection), inTheWay);
    EXPECT_EQ(inTheWay.size(), before.size() + 1);
    EXPECT_EQ(readSchemaVersion(*connection), 8);
}

INSTANTIATE_TEST_SUITE_P(Engines, HistoryTriggerUpgradeTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
