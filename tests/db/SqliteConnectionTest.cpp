// What only the SQLite engine does: the rules for opening a file, the sharing settings, and the column kinds it
// reads from declared types.
#include "db/SqliteConnection.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseError.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <fstream>

namespace docreg {
namespace {

using test::errorMessage;

TEST(SqliteConnection, MissingFileIsAnErrorNamingThePathAndNothingIsCreated) {
    test::TempDir dir;
    auto file = dir.path() / "docs.mdb";
    std::string message = errorMessage([&] { SqliteConnection connection(file); });
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(SqliteConnection, JetFileGetsItsOwnMessage) {
    test::TempDir dir;
    auto file = dir.path() / "docs.mdb";
    std::string header(4, '\0');
    header[1] = 1;
    header += "Standard Jet DB";
    header += std::string(2000, '\0');
    std::ofstream(file, std::ios::binary) << header;
    std::string message = errorMessage([&] { SqliteConnection connection(file); });
    EXPECT_NE(message.find("Jet"), std::string::npos) << message;
    EXPECT_NE(message.find("cannot open"), std::string::npos) << message;
}

TEST(SqliteConnection, FileThatIsNoDatabaseIsAnError) {
    test::TempDir dir;
    auto file = dir.path() / "docs.mdb";
    std::ofstream(file) << std::string(4096, 'x');
    std::string message = errorMessage([&] { SqliteConnection connection(file); });
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find("not a database"), std::string::npos) << message;
}

TEST(SqliteConnection, SharedFileSettings) {
    test::TestDatabase database(test::Engine::Sqlite);
    auto connection = database.connect();
    auto mode = connection->query("PRAGMA journal_mode");
    ASSERT_TRUE(mode->next());
    EXPECT_EQ(mode->textAt(0), "delete");
    auto synchronous = connection->query("PRAGMA synchronous");
    ASSERT_TRUE(synchronous->next());
    EXPECT_EQ(synchronous->integerAt(0), 2); // FULL
    auto timeout = connection->query("PRAGMA busy_timeout");
    ASSERT_TRUE(timeout->next());
    EXPECT_EQ(timeout->integerAt(0), SqliteConnection::kBusyTimeoutMs);
}

TEST(SqliteConnection, RelativeDataSourceIsInTheWorkingDirectory) {
    test::TestDatabase database(test::Engine::Sqlite);
    database.connect()->execute("CREATE TABLE item (number INTEGER PRIMARY KEY)");
    test::WorkingDirectory cwd(database.dir());
    auto connection = openConnection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=docs.mdb");
    EXPECT_EQ(connection->tableColumns("item").size(), 1u);
}

TEST(SqliteConnection, ColumnKindsOfATableMadeElsewhere) {
    test::TestDatabase database(test::Engine::Sqlite);
    auto connection = database.connect();
    connection->execute("CREATE TABLE Extra (Id INTEGER PRIMARY KEY, big BIGINT, flag BIT, yes YESNO, ok BOOLEAN, "
                        "code CHAR(5), free VARCHAR, amount NUMERIC(5,2), day DATE, moment TIMESTAMP, note TEXT, "
                        "untyped, Title NVARCHAR(30))");
    EXPECT_THAT(test::describeColumns(connection->tableColumns("extra")),
                ::testing::ElementsAre("Id counter", "big integer", "flag Boolean", "yes Boolean", "ok Boolean",
                                       "code text(5)", "free memo", "amount memo", "day date", "moment date",
                                       "note memo", "untyped memo", "Title text(30)"))
        << "names as declared";
}

} // namespace
} // namespace docreg
