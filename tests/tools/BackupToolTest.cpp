// docreg-db backup and restore: every row carried and checked, a damaged or miscounted backup refused with nothing
// made, the server's registers copied from one snapshot, and the desks' saves going on while a backup runs.
#include "db/SqliteConnection.h"
#include "store/RowCountSchema.h"
#include "store/Schema.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/TableRows.h"
#include "tests/common/TestDatabase.h"
#include "tests/tools/LargeDatabase.h"
#include "tests/tools/ToolRun.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <thread>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// Throws when the tool fails, because a gtest ASSERT cannot be used in a function that returns a
// value; the exception ends the calling test as failed, with the tool's output as its text.
std::filesystem::path demoDatabase(const std::filesystem::path& dir) {
    std::filesystem::path file = dir / "demo.db";
    ProgramRun made = runTool({"create", "--demo", file.string()});
    if (made.exitCode != 0)
        throw std::runtime_error(made.output);
    return file;
}

// Compares the tables of documentSchema() one by one. The original must hold at least one row in
// each of them: two empty tables would compare equal and prove nothing, so an empty one fails the
// check by itself.
void expectSameRows(Connection& original, Connection& copy) {
    for (const TableDef& table : documentSchema()) {
        Rows rows = tableRows(original, table);
        EXPECT_FALSE(rows.empty()) << table.name;
        EXPECT_EQ(tableRows(copy, table), rows) << table.name;
    }
}

TEST(BackupTool, CopiesEveryRowChecksTheCopyAndRestoresIt) {
    TempDir dir;
    std::filesystem::path demo = demoDatabase(dir.path());
    std::filesystem::path backup = dir.path() / "backup.db";
    ProgramRun made = runTool({"backup", demo.string(), backup.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    EXPECT_THAT(made.output, HasSubstr("The copy is intact, and every register holds as many rows as it counts."));
    // The mask drops bits beyond the rwx ones, such as set-user-ID, and what is left must be
    // exactly read and write for the owner (0600).
    EXPECT_EQ(std::filesystem::status(backup).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The same command again: an existing target is refused, and the first backup has to survive,
    // since the restore below reads it.
    ProgramRun again = runTool({"backup", demo.string(), backup.string()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_THAT(again.output, HasSubstr("Nothing was backed up: '" + backup.string() + "' already exists"));

    std::filesystem::path restored = dir.path() / "restored.db";
    ProgramRun back = runTool({"restore", backup.string(), restored.string()});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    SqliteConnection original(demo), copy(backup), home(restored);
    expectSameRows(original, copy);
    expectSameRows(original, home);
    // The three connections are still open here, so the list also shows that neither the tool's
    // runs nor these reads leave a journal or a temporary file in the folder.
    EXPECT_THAT(filesIn(dir.path()), UnorderedElementsAre("demo.db", "backup.db", "restored.db"));
}

TEST(BackupTool, ADamagedOrMiscountedBackupIsRefusedAndNothingIsMade) {
    // One way to spoil a finished backup, and the words the refusal must contain.
    struct Case {
        std::string what;
        std::function<void(const std::filesystem::path&)> spoil;
        std::string said;
    };
    const Case cases[] = {
        {"a register's count that disagrees with its rows",
         [](const std::filesystem::path& file) {
             // The rows stay as they are and the file stays a well-formed database, so just
             // comparing the stored count with the rows can reveal this: the demo register holds
             // 48 rows, and the count becomes 49. The connection is a temporary, gone at the end
             // of the statement and so before the tool opens the file.
             SqliteConnection(file).execute(std::string("UPDATE ") + kRowCountTable +
                                            " SET counted = counted + 1 WHERE table_name = 'vhod'");
         },
         "does not hold the rows its registers count: vhod (it counts 49, it holds 48)"},
        {"pages overwritten",
         [](const std::filesystem::path& file) {
             // Opening for both reading and writing keeps the file's content; with std::ios::out
             // alone the stream would empty it first.
             std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
             // Writes bytes 12288 to 20479. The SQLite header at the start of the file stays
             // whole, so the file still looks like a database and the damage lies further in.
             bytes.seekp(3 * 4096);
             bytes << std::string(2 * 4096, 'x');
         },
         "malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that one case's damage cannot reach the next and the
        // closing list of files can be exact.
        TempDir dir;
        std::filesystem::path backup = dir.path() / "backup.db";
        ASSERT_EQ(runTool({"backup", demoDatabase(dir.path()).string(), backup.string()}).exitCode, 0);
        c.spoil(backup);
        ProgramRun run = runTool({"restore", backup.string(), (dir.path() / "restored.db").string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.output, HasSubstr("docreg-db: Nothing was restored: "));
        EXPECT_THAT(run.output, HasSubstr(c.said));
        EXPECT_THAT(filesIn(dir.path()), UnorderedElementsAre("demo.db", "backup.db"));
    }
}

using BackupToolOnServer = PostgresOnlyTest;

// The rows travel from the demo file to a server, from there into a backup file, and from that
// into a second server database. Each stage is compared with the demo file, not with the stage
// before it.
TEST_F(BackupToolOnServer, AServersRegistersGoIntoAFileAndComeBackIntoAnEmptyDatabaseOnly) {
    TempDir dir;
    std::filesystem::path demo = demoDatabase(dir.path());
    TestDatabase server(Engine::Postgres);
    ASSERT_EQ(runTool({"copy", demo.string(), server.connectionString()}).exitCode, 0);
    std::filesystem::path backup = dir.path() / "backup.db";
    ProgramRun made = runTool({"backup", server.connectionString(), backup.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;

    TestDatabase empty(Engine::Postgres);
    ProgramRun back = runTool({"restore", backup.string(), empty.connectionString()});
    ASSERT_EQ(back.exitCode, 0) << back.output;
    SqliteConnection original(demo), file(backup);
    expectSameRows(original, file);
    expectSameRows(original, *empty.connect());

    // This server still holds the registers it was filled with, so the restore must refuse it; the
    // comparison that follows shows that its rows were neither replaced nor doubled.
    ProgramRun twice = runTool({"restore", backup.string(), server.connectionString()});
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_THAT(twice.output, HasSubstr("The target already holds the tables"));
    expectSameRows(original, *server.connect());
}

/// Three desks, each its own connection, saving one document after another every 10 ms while `during` runs; each
/// save's time in milliseconds, sorted. A desk's failure fails the test.
std::vector<double> savesDuring(const std::filesystem::path& database, const std::function<void()>& during) {
    // Atomic because the desks read it while the calling thread clears it.
    std::atomic<bool> running = true;
    // Both vectors get their full size before a thread starts, and desk d writes just element d of
    // each, so the desks need no mutex and no element moves under them.
    std::vector<std::vector<double>> times(3);
    std::vector<std::string> failures(3);
    std::vector<std::thread> desks;
    for (size_t d = 0; d < times.size(); ++d)
        desks.emplace_back([&, d] {
            // An exception that leaves a thread's function ends the whole process, so it is kept
            // as text and checked after the join. The desk that failed stops saving.
            try {
                SqliteConnection desk(database);
                for (int64_t save = 0; running; ++save) {
                    // The clock starts before the transaction and stops after the commit, so time
                    // spent waiting for another connection's lock counts as part of the save; the
                    // 10 ms pause does not.
                    auto started = std::chrono::steady_clock::now();
                    desk.beginTransaction();
                    // Desk 0 saves document 1, desk 1 document 2, desk 2 document 3. The desks
                    // thus compete for the file's lock, not for a row, and the changing number
                    // gives each of a desk's saves a new text.
                    desk.execute("UPDATE vhod SET tema = ? WHERE number = ?",
                                 {Value::text("Правка " + std::to_string(save)), Value::integer(int64_t(d) + 1)});
                    desk.commit();
                    times[d].push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            } catch (const std::exception& e) {
                failures[d] = e.what();
            }
        });
    during();
    // Must come before the joins: the desks loop until they see it cleared.
    running = false;
    for (std::thread& desk : desks)
        desk.join();
    std::vector<double> all;
    for (size_t d = 0; d < times.size(); ++d) {
        EXPECT_EQ(failures[d], "") << "desk " << d;
        all.insert(all.end(), times[d].begin(), times[d].end());
    }
    // Callers rely on the order: back() is the longest save and the element at size() / 2 the
    // median, for example the fifth of nine.
    std::sort(all.begin(), all.end());
    return all;
}

TEST(BackupTool, DesksKeepSavingWhileABackupRuns) {
    TempDir dir;
    std::filesystem::path source = largeDatabase(dir.path(), 400000);
    // The same desks without a backup first: what a save takes on this machine at this moment.
    std::vector<double> alone =
        savesDuring(source, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1000)); });
    // Assigned inside the lambda, which savesDuring runs on this thread, so it is complete when
    // savesDuring returns.
    ProgramRun backup;
    std::vector<double> beside = savesDuring(source, [&] {
        backup = runTool({"backup", source.string(), (dir.path() / "backup.db").string()});
    });
    EXPECT_EQ(backup.exitCode, 0) << backup.output;
    // back() on an empty vector is undefined, so the test has to stop here if no save was made.
    ASSERT_FALSE(alone.empty());
    ASSERT_FALSE(beside.empty());
    RecordProperty("saves_beside_the_backup", static_cast<int>(beside.size()));
    RecordProperty("longest_save_beside_the_backup_ms", std::to_string(beside.back()));
    RecordProperty("longest_save_alone_ms", std::to_string(alone.back()));
    // The match refers to the characters of backup.output, which therefore must not change or go
    // away while held is in use.
    std::smatch held;
    const std::regex lockLine("waited for the copy at most ([0-9.]+) ms at a time");
    ASSERT_TRUE(std::regex_search(backup.output, held, lockLine)) << backup.output;
    RecordProperty("longest_lock_held_ms", held[1].str());
    std::cout << beside.size() << " saves while the backup ran: the longest " << beside.back() << " ms, the median "
              << beside[beside.size() / 2] << " ms; without a backup the longest " << alone.back() << " ms, the median "
              << alone[alone.size() / 2] << " ms; the backup held the file's read lock at most " << held[1]
              << " ms at a time\n";
    // Far below the 5 s a save waits for the lock before it fails: the backup never holds the lock for long. Where the
    // desks keep starting its steps afresh, it reads the file whole under the read lock, for as long as copying it out
    // of the system's cache takes, which a loaded machine stretches (the sanitizers slow the desks' own saves).
    EXPECT_LT(beside.back(), 1500.0);
}

} // namespace
} // namespace docreg::test
