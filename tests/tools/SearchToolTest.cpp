// docreg-db search as a user runs it: the hits on the terminal and in a CSV file, a query refused in words, a copy
// into either engine searched as its source was (its files' text too), and the warning of a server's C locale.
#include "db/ConnectionFactory.h"
#include "store/DocumentFiles.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/SearchDocuments.h"
#include "tests/tools/ToolRun.h"

#include <gmock/gmock.h>

#include <sstream>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the search command on a small set of documents and checks the hits it prints or writes to
// CSV. This function builds the words from `search` on, with the database's own arguments last,
// and runTool runs the tool with them. Most tests run on each engine through the fixture; the copy
// test instead starts from SQLite and takes the engine as its target, and the locale test needs a
// PostgreSQL server.
std::vector<std::string> searchArguments(const TestDatabase& database, std::vector<std::string> words) {
    words.insert(words.begin(), "search");
    for (const std::string& argument : database.toolArguments())
        words.push_back(argument);
    return words;
}

class SearchToolTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
        // The connection is a temporary, closed before the tool opens the database.
        insertSearchDocuments(*database->connect());
    }

    std::unique_ptr<DocumentDatabase> database;
};

TEST_P(SearchToolTest, PrintsTheDocumentsFoundNewestFirst) {
    ProgramRun run = runTool(searchArguments(*database, {"письмо"}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Поиск по тексту: письмо\n"));
    // Compared by position in the output: the hits of both registers are merged by date, so the
    // outgoing document of 06.02 comes before the incoming one of 04.02.
    size_t newer = run.output.find("Исходящие      2  06.02.2026  Прокуратура Ленинского района  Ответ прокурору");
    size_t older = run.output.find("Входящие       4  04.02.2026  Acme Corporation               Письмо № 15/3-к");
    EXPECT_NE(newer, std::string::npos) << run.output;
    EXPECT_LT(newer, older) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("Акт сверки")));

    // Finding nothing is no failure: the exit code stays 0.
    ProgramRun none = runTool(searchArguments(*database, {"бухгалтерия"}));
    EXPECT_EQ(none.exitCode, 0) << none.output;
    EXPECT_THAT(none.output, HasSubstr("Nothing found\n"));
}

TEST_P(SearchToolTest, WritesTheHitsIntoACsvFile) {
    std::filesystem::path file = database->dir() / "found.csv";
    // The quoted phrase must occur as it stands, and the minus drops documents with the word. The
    // one subject with this phrase belongs to ООО «Ромашка», so nothing is left.
    ProgramRun run = runTool(searchArguments(*database, {"\"акт сверки\" -ромашка", "--csv", file.string()}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Found 0 documents, written to " + file.string()));
    // Without quotes the order and the endings of the words do not matter, so «Сверка акта» is
    // found as well. The same file is written again, and the checks below read this second result.
    run = runTool(searchArguments(*database, {"акт сверки", "--relevance", "--csv", file.string()}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Found 2 documents"));
    std::string csv = fileBytes(file);
    EXPECT_THAT(csv, HasSubstr("Реестр;Номер;Дата;Отправитель;Тема\r\n"));
    EXPECT_THAT(csv, HasSubstr("Входящие;2;02.02.2026;ООО «Ромашка»;Акт сверки за 2026 год\r\n"));
    EXPECT_THAT(csv, HasSubstr("Входящие;3;03.02.2026;ООО «Ромашка»;Сверка акта\r\n"));
}

TEST_P(SearchToolTest, AQueryThatCannotBeSearchedFailsWithItsReason) {
    // The quotation mark is opened and never closed, which the search rejects with exit code 1.
    ProgramRun run = runTool(searchArguments(*database, {"\"акт сверки"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, HasSubstr("docreg-db: Кавычка не закрыта."));
}

TEST_P(SearchToolTest, ACopyFindsWhatItsSourceFinds) {
    TempDir dir;
    std::filesystem::path file = dir.path() / "copy.db";
    // Stays null when the copy goes to a file. Otherwise it keeps the server's database in being
    // until the searches are over.
    std::unique_ptr<TestDatabase> server;
    std::string target = file.string();
    if (GetParam() == Engine::Postgres) {
        server = std::make_unique<TestDatabase>(Engine::Postgres);
        target = server->connectionString();
    }
    DocumentDatabase source(Engine::Sqlite, DocumentDatabase::Contents::EmptyTables);
    auto sourceConnection = source.connect();
    insertSearchDocuments(*sourceConnection);
    // A word that only the text of a file of incoming 4 holds.
    DocumentFiles files(*sourceConnection);
    // The bytes of the scan do not hold the word: the text is stored directly by setText, marked
    // as done, so nothing has to extract it.
    std::istringstream scan("%PDF-1.4 a scan");
    files.setText(files.add({"vhod", 4}, NewFile("скан.pdf", "clerk"), scan).id, "Уведомление о недоимке",
                  FileTextState::Done, 1);
    ProgramRun copy = runTool({"copy", source.toolArguments().front(), target});
    ASSERT_EQ(copy.exitCode, 0) << copy.output;
    // The second word is stored as «недоимке» and searched as «недоимки», so a hit needs both the
    // copied file text and the matching of word forms.
    for (const char* word : {"ёлкина", "недоимки"}) {
        SCOPED_TRACE(word);
        std::vector<std::string> arguments = {"search", word, "--csv", (dir.path() / "found.csv").string()};
        // A server is named by an option, a database file by a plain argument at the end.
        if (server)
            arguments.insert(arguments.end(), {"--connection", target});
        else
            arguments.push_back(target);
        ProgramRun run = runTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_THAT(fileBytes(dir.path() / "found.csv"),
                    HasSubstr("Входящие;4;04.02.2026;Acme Corporation;Письмо № 15/3-к"));
    }
}

/// A server database whose character type is C, where the server folds no Cyrillic letters.
class SearchLocaleTest : public PostgresOnlyTest {};

TEST_F(SearchLocaleTest, CreateAndCopySayWhatACLocaleDoesToTheSearch) {
    DocumentDatabase source(Engine::Sqlite, DocumentDatabase::Contents::EmptyTables);
    insertSearchDocuments(*source.connect());
    // `import` fills a server database as `copy` does, through the same run.
    const std::vector<std::string> commands[] = {{"create", "--connection"}, {"copy", source.toolArguments().front()}};
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command.front());
        TestDatabase database(Engine::Postgres);
        // Made again under the C locale, with the name the test database drops at its end.
        std::string own = database.connectionString();
        // Splits the string at its last key: "X;Database=docs" gives "X" for reaching the server
        // and "docs" as the name. This relies on Database being the last key.
        size_t name = own.rfind(";Database=");
        std::string databaseName = own.substr(name + std::string(";Database=").size());
        // PostgreSQL does not drop the database a session is connected to, so the work is done
        // from the one named postgres.
        auto maintenance = openConnection(own.substr(0, name) + ";Database=postgres");
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        maintenance->execute("DROP DATABASE " + databaseName + " WITH (FORCE)");
        // PostgreSQL allows a locale other than the template's when the template is template0.
        maintenance->execute("CREATE DATABASE " + databaseName +
                             " TEMPLATE template0 ENCODING 'UTF8' LC_CTYPE 'C' LC_COLLATE 'C'");

        std::vector<std::string> arguments = command;
        arguments.push_back(own);
        ProgramRun run = runTool(arguments);
        // The locale brings a warning, not a failure: the command does its work and exits with 0.
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_THAT(run.output, HasSubstr("docreg-db: warning: The database's character type (LC_CTYPE C) folds no "
                                          "Cyrillic letters"));
        EXPECT_THAT(run.output, HasSubstr("createdb -T template0 -E UTF8 --locale=ru_RU.UTF-8"));

        // The counterpart: on a database left as the test server made it, the same command must
        // print no warning.
        TestDatabase proper(Engine::Postgres);
        arguments.back() = proper.connectionString();
        run = runTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_THAT(run.output, Not(HasSubstr("warning")));
    }
}

// Covers the tests written with TEST_P; the locale test is a TEST_F and is not repeated for each
// engine.
INSTANTIATE_TEST_SUITE_P(Engines, SearchToolTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
