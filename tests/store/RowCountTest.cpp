// The registers' row counts the database keeps: right after every kind of insert and delete on both engines, made
// by the upgrade for an older database, read by the register's open instead of a count, and mended by the read of
// the rows when they are wrong. On a server one desk's open transaction makes no other desk's insert wait, and
// desks folding the rows of changes at once count every change once.
#include "db/ConnectionFactory.h"
#include "store/RowCountSchema.h"
#include "store/RowCounts.h"
#include "store/SchemaUpgrade.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/OlderSchema.h"
#include "tests/common/RecordingConnection.h"
#include "tests/common/StoreFixture.h"

#include <gmock/gmock.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace docreg::test {
namespace {

int64_t counted(Connection& connection, const std::string& table) {
    return integerOf(connection, "SELECT count(*) FROM " + table);
}

using RowCountTest = StoreTest;

TEST_P(RowCountTest, TheCountsFollowEveryInsertAndDelete) {
    RowCounts counts(*other);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"one row", [&] { insertRow(*other, "vhod", "tema", {Value::text("Один")}); }},
        {"rows of one statement", [&] { other->execute("INSERT INTO vihod (tema) VALUES ('a'), ('b'), ('c')"); }},
        {"a bulk load",
         [&] {
             other->beginTransaction();
             auto load = other->bulkInsert("vhod", {"tema"});
             for (int i = 0; i < 500; ++i)
                 load->addRow({Value::text("Загружен " + std::to_string(i))});
             load->finish();
             other->commit();
         }},
        {"a delete of many", [&] { other->execute("DELETE FROM vhod WHERE tema LIKE 'Загружен 1%'"); }},
        {"a delete of none", [&] { other->execute("DELETE FROM vihod WHERE number < 0"); }},
        {"a change of rows", [&] { other->execute("UPDATE vhod SET tema = 'Правка' WHERE number < 3"); }},
        {"a rolled back insert",
         [&] {
             other->beginTransaction();
             insertRow(*other, "vihod", "tema", {Value::text("Не будет")});
             other->rollback();
         }},
    };
    for (const Step& step : steps) {
        step.change();
        for (const char* table : {"vhod", "vihod"})
            EXPECT_EQ(counts.rowCount(table), counted(*other, table)) << step.what << ", " << table;
    }
    EXPECT_EQ(counts.rowCount("VhodMakers"), std::nullopt) << "only the registers are counted";
}

TEST_P(RowCountTest, AnUpgradedOlderDatabaseCountsTheRowsItHeld) {
    TestDatabase older(GetParam());
    auto connection = createOlderDatabase(older);
    seedDocuments(*connection);
    upgradeSchema(*connection);
    RowCounts upgraded(*connection);
    EXPECT_EQ(upgraded.rowCount("vhod"), kSeededDocuments);
    insertRow(*connection, "vhod", "tema", {Value::text("После")});
    EXPECT_EQ(upgraded.rowCount("vhod"), kSeededDocuments + 1);
}

TEST_P(RowCountTest, AnOpenTakesTheKeptCountAndAWrongOneIsMendedByTheRowsRead) {
    dm.ADOTableVhod.setPageRows(2);
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    RecordingConnection recording(*dm.ADOConnection1.connection());
    vhod.setConnection(&recording);
    vhod.close();
    vhod.open();
    EXPECT_EQ(recording.countContaining("count(*)"), 0) << "the rows were not counted";
    EXPECT_EQ(vhod.recordCount(), kSeededDocuments);

    // A count gone wrong (rows written with the triggers dropped, say) holds only until the rows are read.
    other->execute(std::string("UPDATE ") + kRowCountTable + " SET counted = 40 WHERE table_name = 'vhod'");
    vhod.close();
    vhod.open();
    ASSERT_TRUE(vhod.hasUnreadRows());
    int resets = 0;
    int listener = vhod.addListener([&](Dataset&, DatasetEvent event) { resets += event == DatasetEvent::DataReset; });
    vhod.readAllRows();
    vhod.removeListener(listener);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(vhod.recordCount(), kSeededDocuments);
    vhod.setConnection(dm.ADOConnection1.connection());
}

INSTANTIATE_TEST_SUITE_P(Engines, RowCountTest, ::testing::ValuesIn(testEngines()), engineTestName);

class ServerRowCountTest : public PostgresOnlyTest {};

TEST_F(ServerRowCountTest, ADeskInsertingInsideATransactionMakesNoOtherDeskWait) {
    if (IsSkipped())
        return;
    DocumentDatabase database(Engine::Postgres);
    auto busy = database.connect();
    auto other = database.connect();
    busy->beginTransaction();
    insertRow(*busy, "vhod", "tema", {Value::text("Ещё не сохранён")});
    // Waiting for the busy desk would end in this error instead of a hang.
    other->execute("SET statement_timeout = 5000");
    insertRow(*other, "vhod", "tema", {Value::text("Сохранён сразу")});
    other->execute("DELETE FROM vhod WHERE tema = 'Сохранён сразу'");
    EXPECT_EQ(RowCounts(*other).rowCount("vhod"), kSeededDocuments) << "the busy desk's row not yet in view";
    busy->commit();
    EXPECT_EQ(RowCounts(*other).rowCount("vhod"), kSeededDocuments + 1);
}

TEST_F(ServerRowCountTest, DesksFoldingAtOnceCountEveryChangeOnce) {
    if (IsSkipped())
        return;
    DocumentDatabase database(Engine::Postgres);
    auto first = database.connect();
    auto second = database.connect();
    for (int i = 0; i < 300; ++i)
        insertRow(*first, "vihod", "tema", {Value::text("Исходящий " + std::to_string(i))});
    const int64_t expected = counted(*first, "vihod");
    auto changeRows = [&] {
        return integerOf(*first, std::string("SELECT count(*) FROM ") + kRowCountTable + " WHERE table_name = 'vihod'");
    };
    ASSERT_GT(changeRows(), 300);

    // The first desk folds inside a transaction it keeps open; the second starts its fold meanwhile, and a row
    // of changes comes from a third statement before either ends.
    first->beginTransaction();
    first->execute(std::string("WITH folded AS (DELETE FROM ") + kRowCountTable +
                   " WHERE table_name = 'vihod' RETURNING counted) INSERT INTO " + kRowCountTable +
                   " SELECT 'vihod', sum(counted) FROM folded HAVING count(*) > 0");
    const int64_t secondDesk = integerOf(*second, "SELECT pg_backend_pid()");
    std::optional<int64_t> secondSaw;
    std::thread folding([&] { secondSaw = RowCounts(*second).rowCount("vihod"); });
    // The third statement comes once the second desk has read the sum and waits for the first desk's fold, however
    // late a busy machine runs its thread.
    auto third = database.connect();
    bool secondWaits = false;
    for (auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !secondWaits && std::chrono::steady_clock::now() < giveUp;
         std::this_thread::sleep_for(std::chrono::milliseconds(10)))
        secondWaits =
            integerOf(*third, "SELECT count(*) FROM pg_stat_activity WHERE pid = ? AND wait_event_type = 'Lock'",
                      {Value::integer(secondDesk)}) == 1;
    EXPECT_TRUE(secondWaits) << "the second desk's fold did not wait for the first desk's";
    insertRow(*third, "vihod", "tema", {Value::text("Пока складывают")});
    first->commit();
    folding.join();
    EXPECT_EQ(secondSaw, expected) << "the second desk read the sum before either fold";
    EXPECT_EQ(RowCounts(*first).rowCount("vihod"), expected + 1);
    EXPECT_EQ(counted(*first, "vihod"), expected + 1);
    EXPECT_LE(changeRows(), 3) << "folded";
}

TEST_F(ServerRowCountTest, ARoleThatMayOnlyReadOpensTheProgramWhenTheCountNeedsFolding) {
    if (IsSkipped())
        return;
    DocumentDatabase database(Engine::Postgres);
    auto owner = database.connect();
    // More rows of changes than a count may gather before it is folded.
    owner->execute(std::string("INSERT INTO ") + kRowCountTable + " SELECT 'vhod', 0 FROM generate_series(1, 300)");
    const std::string role = "docreg_reader_" + std::to_string(getpid());
    owner->execute("CREATE ROLE " + role + " LOGIN");
    struct DropRole {
        Connection& connection;
        std::string role;
        ~DropRole() {
            connection.execute("DROP OWNED BY " + role);
            connection.execute("DROP ROLE " + role);
        }
    } dropRole{*owner, role};
    owner->execute("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role);
    const std::string asReader = "User ID=" + role + ";" + database.connectionString();
    auto changeRows = [&] { return integerOf(*owner, std::string("SELECT count(*) FROM ") + kRowCountTable); };
    const int64_t rowsBefore = changeRows();

    // As raw SQL: the reader reads the count, and the fold is a write it may not do.
    auto reader = openConnection(asReader);
    EXPECT_EQ(
        integerOf(*reader, std::string("SELECT sum(counted) FROM ") + kRowCountTable + " WHERE table_name = 'vhod'"),
        kSeededDocuments);
    EXPECT_THAT(errorMessage([&] { reader->execute(std::string("DELETE FROM ") + kRowCountTable); }),
                ::testing::HasSubstr("permission denied"));

    // The data module opens as the reader, shows the register, and leaves the rows as they were.
    {
        std::ofstream(database.dir() / "options.ini") << "[Options]\nConnectionString=" << asReader << "\n";
        WorkingDirectory cwd(database.dir());
        TDM dm{pageRows()};
        dm.DataModuleCreate();
        EXPECT_EQ(dm.ADOTableVhod.recordCount(), kSeededDocuments);
    }
    EXPECT_EQ(changeRows(), rowsBefore);

    // A writer's read folds them.
    EXPECT_EQ(RowCounts(*owner).rowCount("vhod"), kSeededDocuments);
    EXPECT_LT(changeRows(), rowsBefore - 250);
}

} // namespace
} // namespace docreg::test
