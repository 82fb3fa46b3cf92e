// The SQLite engine: opening rules, sharing settings and typed values.
#include "db/SqliteConnection.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseError.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/TestDatabase.h"

#include <gtest/gtest.h>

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
    test::WorkingDirectory cwd(database.dir());
    auto connection = openConnection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=docs.mdb");
    EXPECT_NO_THROW(connection->tableColumns("vhod"));
}

TEST(SqliteConnection, TypedValuesAndNullRoundTrip) {
    test::TestDatabase database(test::Engine::Sqlite);
    auto connection = database.connect();
    int64_t id = test::insertRow(*connection, "vhod", "tema, id_source, descr",
                                 {Value::text("Тема"), Value::integer(-7), Value()});
    EXPECT_EQ(connection->lastInsertId(), id);
    auto rows =
        connection->query("SELECT tema, id_source, descr, IsDo FROM vhod WHERE number = ?", {Value::integer(id)});
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->textAt(0), "Тема");
    EXPECT_EQ(rows->integerAt(1), -7);
    EXPECT_TRUE(rows->isNull(2));
    EXPECT_FALSE(rows->isNull(3)) << "yes/no columns default to false";
    EXPECT_EQ(rows->integerAt(3), 0);
    EXPECT_FALSE(rows->next());
}

TEST(SqliteConnection, CountersAreNeverReused) {
    test::TestDatabase database(test::Engine::Sqlite);
    auto connection = database.connect();
    int64_t first = test::insertRow(*connection, "vhod", "tema", {Value::text("a")});
    connection->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(first)});
    int64_t second = test::insertRow(*connection, "vhod", "tema", {Value::text("b")});
    EXPECT_GT(second, first);
}

TEST(SqliteConnection, MissingTableIsAnError) {
    test::TestDatabase database(test::Engine::Sqlite);
    auto connection = database.connect();
    EXPECT_THROW(connection->tableColumns("nonexistent"), DatabaseError);
    EXPECT_THROW(connection->execute("SELECT * FROM nonexistent"), DatabaseError);
}

} // namespace
} // namespace docreg
