// docreg-db vacuum on each engine: old change log entries go, recent ones and the newest stay, a desk that
// read before the trimmed entries reads whole.
#include "store/ChangeLog.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ProgramRun.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;

// Runs docreg-db vacuum against a database on each engine under test and compares the change log
// before and after through a second, open connection. The vacuum helper puts the test's options
// between the command and the arguments that name the database, so a test states only what it
// varies. Ages are made by rewriting changed_at, which lets a test have old entries without
// waiting.
class VacuumCommandTest : public ::testing::TestWithParam<Engine> {
protected:
    ProgramRun vacuum(const TestDatabase& database, std::vector<std::string> options) {
        std::vector<std::string> arguments = {DOCREG_DB_TOOL, "vacuum"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        for (const std::string& argument : database.toolArguments())
            arguments.push_back(argument);
        return runProgram(arguments);
    }
};

TEST_P(VacuumCommandTest, TrimsEntriesOlderThanTheDaysKept) {
    DocumentDatabase database(GetParam(), DocumentDatabase::Contents::EmptyTables);
    auto connection = database.connect();
    for (const char* subject : {"Первый", "Второй", "Третий"})
        insertRow(*connection, "vhod", "tema", {Value::text(subject)});
    std::unique_ptr<ChangeLog> log = ChangeLog::forEngine(*connection);
    // Taken before the entries that will be trimmed, as by a desk that has not read for a long
    // time.
    auto lateReader = log->position();
    connection->execute("UPDATE vhod SET tema = 'Правка' WHERE number = 1");
    // Back-dates every entry so far. The order counts: the edit after it keeps its own time and is
    // the single recent entry.
    connection->execute("UPDATE change_log SET changed_at = '2000-01-01 00:00:00'");
    connection->execute("UPDATE vhod SET tema = 'Свежая правка' WHERE number = 2");
    int64_t entries = integerOf(*connection, "SELECT count(*) FROM change_log");

    ProgramRun run = vacuum(database, {"--keep-days", "10"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // All but the fresh entry go: with 4 entries in the log, for example, 3 would be trimmed and 1
    // kept.
    EXPECT_THAT(run.output,
                HasSubstr("Trimmed " + std::to_string(entries - 1) + " change log entries older than 10 days from "));
    EXPECT_EQ(integerOf(*connection, "SELECT count(*) FROM change_log"), 1);
    // No value means that the changes can no longer be told in full, so the reader has to read the
    // whole table instead of missing some.
    EXPECT_FALSE(log->changesSince(*lateReader, "vhod").has_value()) << "its position lay before the trimmed entries";

    // Without options 30 days are kept; the one entry left is recent, so a second run finds
    // nothing to trim.
    run = vacuum(database, {});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Trimmed 0 change log entries older than 30 days"));
}

TEST_P(VacuumCommandTest, ADatabaseWithoutTheLogIsAnError) {
    DocumentDatabase database(GetParam(), DocumentDatabase::Contents::EmptyTables);
    auto connection = database.connect();
    // Dropping the state table alone is enough for the database to count as one without a log.
    connection->execute("DROP TABLE change_log_state");
    ProgramRun run = vacuum(database, {});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, HasSubstr("The database keeps no change log; docreg-db upgrade adds it."));
}

INSTANTIATE_TEST_SUITE_P(Engines, VacuumCommandTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
