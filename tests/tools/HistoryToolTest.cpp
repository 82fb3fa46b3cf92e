// docreg-db history, vacuum's keeping of the history, and grant and revoke, on each engine: a document's changes
// newest first in the user's words, its files' among them, a period's as CSV, the history trimmed only when asked
// and only by an administrator, the roles given by the tool and held by the server.
#include "db/ConnectionFactory.h"
#include "db/DateTime.h"
#include "reports/DateFormat.h"
#include "store/DocumentFiles.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/SeedData.h"

#include <gmock/gmock.h>

#include <sstream>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

/// Where each of `lines` begins in `output`, in their order; a failure for each one missing.
std::vector<size_t> positionsIn(const std::string& output, const std::vector<std::string>& lines) {
    // The result has one entry for each line even when a line is missing, so at[i] belongs to
    // lines[i]; a missing one leaves npos there. ASSERT macros cannot be used in a function that
    // returns a value, so callers check HasFailure() before they rely on the positions.
    std::vector<size_t> positions;
    for (const std::string& line : lines) {
        positions.push_back(output.find(line));
        EXPECT_NE(positions.back(), std::string::npos) << line << " in\n" << output;
    }
    return positions;
}

class HistoryToolTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam());
        connection = database->connect();
        // The name is asked of the database connection, not of the system, because the tests
        // compare it with what the history recorded. On Postgres session_user is of type name,
        // hence the cast to text.
        user =
            firstColumn(*connection, GetParam() == Engine::Sqlite ? "SELECT desk_user()" : "SELECT session_user::text")
                .at(0);
    }

    // Builds the command line as program, words, database arguments. The arguments are a parameter
    // so that a test can point the tool at another database than the fixture's, as the one that
    // creates a database does.
    ProgramRun tool(std::vector<std::string> words, const std::vector<std::string>& databaseArguments) {
        words.insert(words.begin(), DOCREG_DB_TOOL);
        words.insert(words.end(), databaseArguments.begin(), databaseArguments.end());
        return runProgram(words);
    }
    ProgramRun tool(std::vector<std::string> words) { return tool(std::move(words), database->toolArguments()); }

    // The connection is declared after the database, so it is destroyed first and is closed before
    // the database it belongs to goes away.
    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> connection;
    std::string user;
};

TEST_P(HistoryToolTest, ADocumentsHistoryIsPrintedNewestFirstInTheUsersWordsWithWhoAndWhen) {
    // One UPDATE changes two fields, and the history has to give each its own wording. kMixed is a
    // number used in both registers, which the end of the test needs.
    connection->execute("UPDATE vhod SET tema = 'Правка', IsDo = ? WHERE number = ?",
                        {Value::integer(1), Value::integer(kMixed)});
    ProgramRun run = tool({"history", std::to_string(kMixed)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<size_t> at =
        positionsIn(run.output, {"Тема: «Первый» → «Правка»", "Выполнено: нет → да", "Документ зарегистрирован"});
    // Stops here if a text was not found, since a position of npos would make the comparisons
    // below meaningless.
    ASSERT_FALSE(HasFailure());
    size_t subject = at[0];
    // Only the registration is compared: the subject and the done mark come from the same UPDATE,
    // so their order says nothing about newest first.
    EXPECT_LT(subject, at[2]) << "newest first";
    EXPECT_THAT(run.output, HasSubstr("Поручение дано: Иванов И. П."));
    std::string today = DateFormat::russian().text(DateTime::today());
    // Cuts out the start of the line the subject stands in, where the date and user are. With the
    // line break at 40 and the subject at 70 it takes 30 bytes, 41 to 70. On the very first line
    // rfind gives npos, and npos + 1 wraps to 0, so the cut still starts correctly.
    std::string line =
        run.output.substr(run.output.rfind('\n', subject) + 1, subject - run.output.rfind('\n', subject));
    EXPECT_THAT(line, HasSubstr(today)) << "the tool's dates are the C locale's, Russian";
    EXPECT_THAT(line, HasSubstr(user));

    run = tool({"history", "--register", "outgoing", std::to_string(kMixed)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("Правка"))) << "the outgoing document of that number is another";
}

TEST_P(HistoryToolTest, ADocumentsFilesAddedRenamedAndRemovedArePrintedByName) {
    DocumentFiles files(*connection);
    std::istringstream content("%PDF-1.4 скан");
    int64_t id = files.add({"vihod", kMixed}, {"скан.pdf", user}, content).id;
    // Each step leaves its own entry: the removal must show the new name, the addition the old
    // one, although by then the file itself is gone.
    files.rename(id, "скан ответа.pdf");
    files.remove(id);
    ProgramRun run = tool({"history", "--register", "outgoing", std::to_string(kMixed)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<size_t> at =
        positionsIn(run.output, {"Файл удалён: скан ответа.pdf", "Файл переименован: скан.pdf → скан ответа.pdf",
                                 "Файл добавлен: скан.pdf"});
    // The positions are compared only once all three texts are known to be there.
    ASSERT_FALSE(HasFailure());
    EXPECT_LT(at[0], at[1]) << "newest first";
    EXPECT_LT(at[1], at[2]);
    run = tool({"history", std::to_string(kMixed)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("Файл"))) << "the incoming document of that number has none";
}

TEST_P(HistoryToolTest, APeriodsChangesOfOneUserGoIntoACsvFile) {
    // A change to a directory, not to a document, so the period's history has to take in more than
    // the registers.
    connection->execute("UPDATE source SET name = 'Вектор' WHERE number = 1");
    std::string today = DateTime::today().toIsoDate();
    std::filesystem::path csv = database->dir() / "changes.csv";
    // The same day stands at both ends, so the period must include its last day or it would be
    // empty.
    ProgramRun run = tool({"history", "--from", today, "--to", today, "--user", user, "--csv", csv.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string text = fileBytes(csv);
    EXPECT_THAT(text, HasSubstr("Когда;Кто;Таблица;Документ;Что изменено"));
    // The leading ";" ends the time column, which the test leaves open. After it come the user,
    // the table, the row's number and the sentence, in the order of the header.
    EXPECT_THAT(text,
                HasSubstr(";" + user + ";source;1;Справочник «Отправитель»: «ООО «Вектор»» переименовано в «Вектор»"));

    // An unknown user is no error: the tool exits with 0 and reports no rows. The path is the one
    // already written, so an existing file does not stop it.
    run = tool({"history", "--user", "nobody-at-all", "--csv", csv.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Wrote 0 rows"));
    run = tool({"history", "--from", "2026-02-01", "--to", "2026-01-01"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_THAT(run.output, HasSubstr("the period ends before it begins"));
    // A single document's history and the filter by user are not accepted together.
    run = tool({"history", "1", "--user", user});
    EXPECT_NE(run.exitCode, 0);
}

TEST_P(HistoryToolTest, VacuumKeepsTheHistoryUnlessAskedForTheDaysBefore) {
    int64_t entries = integerOf(*connection, "SELECT count(*) FROM doc_history");
    ASSERT_GT(entries, 0);
    // Even with zero days to keep, vacuum leaves the history alone; the equal count also shows
    // that it adds no entries of its own.
    ProgramRun run = tool({"vacuum", "--keep-days", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(integerOf(*connection, "SELECT count(*) FROM doc_history"), entries);

    // Moves three entries to 2020, before the cutoff of 01.01.2021, while the others keep the time
    // of this run. So exactly 3 go and entries - 3 stay.
    connection->execute("UPDATE doc_history SET changed_at = '2020-05-01 10:00:00+03:00' WHERE seq <= 3");
    run = tool({"vacuum", "--history-before", "01.01.2021"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Deleted 3 history entries made before 01.01.2021"));
    EXPECT_EQ(integerOf(*connection, "SELECT count(*) FROM doc_history"), entries - 3);
}

TEST_P(HistoryToolTest, WhatTheToolItselfWritesIsRecordedUnderItsUser) {
    // A TestDatabase has none of the seeded documents, so whatever the history holds afterwards
    // was put there by the tool.
    TestDatabase fresh(GetParam());
    // A file the tool makes itself; a server's database given empty.
    std::filesystem::path file = fresh.dir() / "made.mdb";
    bool onFile = GetParam() == Engine::Sqlite;
    // With SQLite the tool gets a bare path to a file that does not exist yet; with Postgres it
    // gets the arguments of a database that is already there.
    std::vector<std::string> target = onFile ? std::vector<std::string>{file.string()} : fresh.toolArguments();
    ProgramRun run = tool({"create", "--demo"}, target);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto reader = onFile ? openConnection("Provider=SQLite;Data Source=" + file.string()) : fresh.connect();
    // DISTINCT folds the history into its different names, so the comparison fails if even one
    // entry carries another name or none.
    EXPECT_EQ(firstColumn(*reader, "SELECT DISTINCT changed_by FROM doc_history"), std::vector<std::string>{user});
    run = tool({"history", "1"}, target);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Документ зарегистрирован"));
    EXPECT_THAT(run.output, HasSubstr(user));
}

INSTANTIATE_TEST_SUITE_P(Engines, HistoryToolTest, ::testing::ValuesIn(testEngines()), engineTestName);

/// The roles given by the tool: a reader may not trim the history, an administrator may.
class GrantToolTest : public PostgresOnlyTest {};

TEST_F(GrantToolTest, TheRolesTheToolGivesAreHeldByTheServer) {
    PostgresOnlyTest::SetUp();
    // A skip leaves only the function that asks for it, so the body must look for itself before it
    // connects to a server.
    if (IsSkipped())
        return;
    DocumentDatabase database(Engine::Postgres);
    auto owner = database.connect();
    // Postgres roles belong to the whole server, not to one database, so the name is built from
    // the database's to keep test databases apart. It goes unquoted into the SQL below and must
    // therefore be a plain identifier.
    std::string desk = firstColumn(*owner, "SELECT current_database()::text").at(0) + "_tool";
    owner->execute("CREATE ROLE " + desk + " LOGIN");
    std::string asDesk = database.connectionString();
    // 8 is the length of "User ID=", which the string must contain. In "Host=x;User ID=abc;" the
    // name starts at 15 and the next ";" is at 18, so 3 characters are replaced. Everything else
    // in the string stays as the owner has it.
    size_t start = asDesk.find("User ID=") + 8;
    asDesk.replace(start, asDesk.find(';', start) - start, desk);
    // The connection is given with each call, so the same command can be run as the owner and then
    // as the new role.
    auto run = [&](std::vector<std::string> words, const std::string& connection) {
        words.insert(words.begin(), DOCREG_DB_TOOL);
        words.insert(words.end(), {"--connection", connection});
        return runProgram(words);
    };
    int64_t entries = integerOf(*owner, "SELECT count(*) FROM doc_history");

    ProgramRun result = run({"grant", desk, "reader"}, database.connectionString());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.output, HasSubstr(desk + " is now reader"));
    // The cutoff lies after every entry, so if the reader were let through the history would be
    // emptied and the count below would show it. The refusal is in the server's words, not a check
    // by the tool.
    result = run({"vacuum", "--history-before", "01.01.2100"}, asDesk);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.output, HasSubstr("permission denied"));
    EXPECT_EQ(integerOf(*owner, "SELECT count(*) FROM doc_history"), entries);
    result = run({"history", "1"}, asDesk);
    EXPECT_EQ(result.exitCode, 0) << "a reader reads the history: " << result.output;

    result = run({"grant", desk, "admin"}, database.connectionString());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Exactly the command refused above; only the role has changed in between, so the role alone
    // decides.
    result = run({"vacuum", "--history-before", "01.01.2100"}, asDesk);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(integerOf(*owner, "SELECT count(*) FROM doc_history"), 0);

    result = run({"revoke", desk}, database.connectionString());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The same command succeeded while the role was a reader, so the failure shows that revoke
    // took away reading too.
    result = run({"history", "1"}, asDesk);
    EXPECT_EQ(result.exitCode, 1) << "no role, no rights";
    // The role would outlive the test's database. Postgres refuses to drop a role that still holds
    // rights, so this has to come after the revoke.
    owner->execute("DROP ROLE " + desk);
}

// Needs no server, so it stands outside the Postgres fixture. The words form an otherwise ordinary
// grant, and it is the kind of database that gets it refused, with a message that says why.
TEST(GrantOnAFileTest, IsRefusedForAFileHasNoRoles) {
    DocumentDatabase database(Engine::Sqlite);
    std::vector<std::string> words = {DOCREG_DB_TOOL, "grant", "anna", "clerk"};
    for (const std::string& argument : database.toolArguments())
        words.push_back(argument);
    ProgramRun run = runProgram(words);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_THAT(run.output,
                HasSubstr("A database file has no roles: whoever may write the file may do everything in it."));
}

} // namespace
} // namespace docreg::test
