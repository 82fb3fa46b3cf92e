// What only the PostgreSQL engine does, on a real server: date-times read as the program writes them, the kinds of
// the server's other column types, the server's own words, a failed transaction, and how a password travels.
#include "db/PostgresConnection.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionString.h"
#include "db/DatabaseError.h"
#include "db/Text.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Gives each test a table whose key the server counts, so that insertRow can return the number of
// a new row. Tests are skipped where the base class finds that they cannot run.
class PostgresConnectionTest : public PostgresOnlyTest {
protected:
    void SetUp() override {
        PostgresOnlyTest::SetUp();
        // The skip in the base class does not leave this function, and the lines below need a
        // server.
        if (IsSkipped())
            return;
        database = std::make_unique<TestDatabase>(Engine::Postgres);
        connection = database->connect();
        connection->execute("CREATE TABLE item (number serial PRIMARY KEY, amount integer, day timestamp)");
    }

    // Reads through the fixture's connection, so a test that has closed it must read through
    // another.
    std::vector<std::string> column(const std::string& sql, const std::vector<Value>& parameters = {}) {
        return firstColumn(*connection, sql, parameters);
    }

    // The database outlives the connection, as members are destroyed in reverse order.
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<Connection> connection;
};

// A time of exactly midnight is left out and the value reads as a date alone. Any fraction brings
// the time back, so 00:00:00.25 is kept in full, and missing seconds are filled in as 00.
TEST_F(PostgresConnectionTest, DateTimesReadAsTheProgramWritesThem) {
    struct Case {
        const char* written;
        const char* read;
    };
    const Case cases[] = {
        {"2026-12-22", "2026-12-22"},
        {"2026-12-22 00:00:00", "2026-12-22"},
        {"2026-12-22 14:30:05", "2026-12-22 14:30:05"},
        {"2026-12-22T08:00", "2026-12-22 08:00:00"},
        {"2026-12-22 00:00:00.25", "2026-12-22 00:00:00.25"},
    };
    for (const Case& c : cases) {
        int64_t id = insertRow(*connection, "item", "day", {Value::text(c.written)});
        EXPECT_THAT(column("SELECT day FROM item WHERE number = ?", {Value::integer(id)}),
                    ::testing::ElementsAre(c.read))
            << c.written;
    }
}

TEST_F(PostgresConnectionTest, AStreamReadsEveryTypeAsAQueryReadsIt) {
    // The stream takes these in binary form and writes the text itself; the query has the server write it.
    const char* values[] = {
        "true",
        "NULL::boolean",
        "(-32768)::smallint",
        "2147483647",
        "(-9223372036854775807 - 1)::bigint",
        "4000000000::oid",
        "'123456789012'::xid8",
        "'Тема'::varchar(10)",
        "'ab'::char(4)",
        "'name'::name",
        "'2026-12-22'::date",
        "'0044-03-15 BC'::date",
        "'infinity'::date",
        "'12026-01-01'::date",
        "'1999-12-31 23:59:59.999999'::timestamp",
        "'2026-12-22 00:00:00'::timestamp",
        "'2026-12-22 00:00:00.5'::timestamp",
        "'1900-02-28 13:05:00.000012'::timestamp",
        "'0001-01-01 00:00:01 BC'::timestamp",
        "'-infinity'::timestamp",
        // No binary form the program reads: the stream is read as text.
        "12.50::numeric(5,2)",
    };
    for (const char* value : values) {
        // The 7 behind each value shows that a value of unusual length or form does not disturb
        // the column after it.
        std::string sql = std::string("SELECT ") + value + ", 7";
        auto queried = connection->query(sql);
        auto streamed = connection->stream(sql);
        ASSERT_TRUE(queried->next());
        ASSERT_TRUE(streamed->next()) << value;
        EXPECT_EQ(streamed->isNull(0), queried->isNull(0)) << value;
        EXPECT_EQ(streamed->textAt(0), queried->textAt(0)) << value;
        EXPECT_EQ(streamed->integerAt(1), 7) << value;
        // integerAt throws on text that is not an integer, so the numbers are compared only where
        // the query's text parses as one, as for the oid but not for 12.50.
        bool integer = !queried->isNull(0) && parseInteger(queried->textAt(0));
        if (integer) {
            EXPECT_EQ(streamed->integerAt(0), queried->integerAt(0)) << value;
        }
        EXPECT_FALSE(streamed->next());
    }
}

TEST_F(PostgresConnectionTest, ColumnKindsOfATableMadeElsewhere) {
    // Names without quotes are folded to lower case by PostgreSQL, so Extra, Id and Title come
    // back as extra, id and title.
    connection->execute("CREATE TABLE Extra (Id serial, big bigint GENERATED ALWAYS AS IDENTITY, small smallint, "
                        "code char(5), free varchar, amount numeric(5,2), day date, moment timestamptz, note text, "
                        "flag boolean, Title varchar(30))");
    // Both serial and identity columns count as counters. Text with a length keeps it, while
    // varchar without one, text and numeric all read as memo.
    const std::vector<std::string> expected = {"id counter", "big counter",  "small integer", "code text(5)",
                                               "free memo",  "amount memo",  "day date",      "moment date",
                                               "note memo",  "flag Boolean", "title text(30)"};
    EXPECT_EQ(describeColumns(connection->tableColumns("extra")), expected);
    // PostgreSQL keeps a dropped column in its catalog and only marks it, so a listing that did
    // not filter on the mark would still show it.
    connection->execute("ALTER TABLE extra DROP COLUMN small");
    EXPECT_EQ(connection->tableColumns("extra").size(), expected.size() - 1) << "dropped columns are gone";
}

TEST_F(PostgresConnectionTest, ErrorsAreTheServersOwnWords) {
    struct Case {
        std::function<void()> action;
        const char* message;
    };
    const Case cases[] = {
        {[&] { connection->execute("INSERT INTO item (amount) VALUES (?)", {Value::text("abc")}); },
         "invalid input syntax for type integer: \"abc\""},
        {[&] { connection->query("SELECT 'a'::integer"); }, "invalid input syntax for type integer"},
        {[&] {
             auto rows = connection->query("SELECT 'x'");
             rows->next();
             // The server has no part in this error: it sent valid text, and the conversion to an
             // integer fails on the client.
             rows->integerAt(0);
         },
         "holds 'x', which is not an integer"},
    };
    for (const Case& c : cases) {
        std::string message = errorMessage(c.action);
        EXPECT_THAT(message, HasSubstr(c.message));
        // libpq puts the severity in front of the server's message and a line break behind it;
        // neither belongs in a text shown to a user.
        EXPECT_THAT(message, Not(HasSubstr("ERROR:")));
        EXPECT_FALSE(message.ends_with('\n')) << message;
    }
    EXPECT_EQ(connection->execute("SELECT 1 UNION ALL SELECT 2"), 2) << "the server's count of a result's rows";
}

// PostgreSQL answers COMMIT in a failed transaction with a rollback and no error, so commit has to
// notice this itself, or the caller would believe the first insert was saved. The transaction is
// over after that, which is why the second commit finds none.
TEST_F(PostgresConnectionTest, ATransactionWhoseStatementFailedCannotBeCommitted) {
    connection->beginTransaction();
    insertRow(*connection, "item", "amount", {Value::integer(1)});
    EXPECT_THROW(connection->execute("SELECT * FROM nonexistent"), DatabaseError);
    EXPECT_THAT(errorMessage([&] { connection->commit(); }), HasSubstr("rolled back"));
    EXPECT_THAT(column("SELECT count(*) FROM item"), ::testing::ElementsAre("0"));
    EXPECT_THAT(errorMessage([&] { connection->commit(); }), HasSubstr("no transaction"));
}

/// Every call that would talk to the server while a COPY holds the connection.
std::vector<std::pair<const char*, std::function<void()>>> callsOn(Connection& connection) {
    // The lambdas hold the connection by reference, so the list must not outlive it. A new call
    // that talks to the server belongs here too, or its refusal goes untested.
    return {
        {"execute", [&] { connection.execute("SELECT 1"); }},
        {"query", [&] { connection.query("SELECT 1"); }},
        {"stream", [&] { connection.stream("SELECT 1"); }},
        {"lastInsertId", [&] { connection.lastInsertId("item"); }},
        {"tableColumns", [&] { connection.tableColumns("item"); }},
        {"tableNames", [&] { connection.tableNames(); }},
        {"counterValue", [&] { connection.counterValue("item", "number"); }},
        {"setCounterValue", [&] { connection.setCounterValue("item", "number", 5); }},
        {"bulkInsert", [&] { connection.bulkInsert("item", {"amount"}); }},
        {"beginTransaction", [&] { connection.beginTransaction(); }},
        {"commit", [&] { connection.commit(); }},
        {"rollback", [&] { connection.rollback(); }},
        {"inTransaction", [&] { connection.inTransaction(); }},
        {"lockRow", [&] { connection.lockRow("item", "number", Value::integer(1)); }},
        {"listen", [&] { connection.listen("changes"); }},
        {"notificationSocket", [&] { connection.notificationSocket(); }},
        {"takeNotifications", [&] { connection.takeNotifications(); }},
    };
}

TEST_F(PostgresConnectionTest, EveryOtherCallIsRefusedWhileABulkLoadHoldsTheConnection) {
    const int rows = 20000; // several chunks, so that the load's thread is sending while the calls are made
    auto load = [&](BulkInsert& bulk) {
        for (int n = 1; n <= rows; ++n)
            bulk.addRow({Value::integer(n), Value::text("2026-12-22 10:00:00")});
    };
    // Comparing the whole message shows that each call is turned away before it reaches the
    // server, whose own error would read differently.
    auto refusedCalls = [&] {
        for (const auto& [name, call] : callsOn(*connection))
            EXPECT_EQ(errorMessage(call),
                      "The connection is busy with a bulk load (COPY into item) until it is finished or abandoned")
                << name;
    };

    // A finished load keeps every row, and the connection is free again.
    connection->beginTransaction();
    auto bulk = connection->bulkInsert("item", {"amount", "day"});
    load(*bulk);
    refusedCalls();
    // Loading again after the refusals shows that they left the COPY intact: two times 20000 rows
    // gives the 40000 counted below.
    load(*bulk);
    bulk->finish();
    // Finishing the load ends only the COPY; its rows still depend on the commit of the
    // transaction around it.
    EXPECT_TRUE(connection->inTransaction());
    connection->commit();
    EXPECT_THAT(column("SELECT count(*) FROM item"), ::testing::ElementsAre("40000"));

    // An abandoned one frees the connection for the rollback; none of its rows stay.
    connection->beginTransaction();
    bulk = connection->bulkInsert("item", {"amount", "day"});
    load(*bulk);
    refusedCalls();
    // Destroying an unfinished load abandons it. This must come before the rollback, which is
    // itself refused while the load holds the connection.
    bulk.reset();
    connection->rollback();
    EXPECT_THAT(column("SELECT count(*) FROM item"), ::testing::ElementsAre("40000"));

    // A refused bulk load does not hold the connection.
    EXPECT_THROW(connection->bulkInsert("nonexistent", {"amount"}), DatabaseError);
    // The insert works only if the failed bulk load let go of the connection. Its number is above
    // 40000 because a sequence has moved on for each row loaded and does not go back on rollback.
    EXPECT_GT(insertRow(*connection, "item", "amount", {Value::integer(0)}), rows * 2);

    // A connection closed during a load ends the load first; the load left over then has nothing to do.
    connection->beginTransaction();
    bulk = connection->bulkInsert("item", {"amount", "day"});
    load(*bulk);
    // The connection goes first on purpose, the reverse of the usual order, so the load is left
    // with a connection that no longer exists and its destructor must not use it.
    connection.reset();
    bulk.reset();
    // The 40000 rows of the finished load and the single insert remain. The fixture's connection
    // is gone, so a new one counts them.
    EXPECT_THAT(firstColumn(*database->connect(), "SELECT count(*) FROM item"), ::testing::ElementsAre("40001"));
}

// Roles belong to the whole server and not to one database. The process number in the name keeps
// test runs side by side from colliding, and the role has to be dropped explicitly, as removing
// the database would leave it behind.
TEST_F(PostgresConnectionTest, ConnectingAndPasswords) {
    // A role of the test server's group that must give a password (tools/with-test-postgres.sh).
    const std::string role = "docreg_pw_" + std::to_string(getpid());
    // The semicolon would end an unquoted value, so the string below must put this password in
    // quotes.
    const std::string password = "Right-Pa55;word";
    connection->execute("CREATE ROLE " + role + " LOGIN IN ROLE docreg_password_login PASSWORD 'Right-Pa55;word'");
    // Drops the role on each way out of the test, an exception included, while the fixture's
    // connection is still open.
    struct DropRole {
        Connection& connection;
        std::string role;
        ~DropRole() { connection.execute("DROP ROLE " + role); }
    } dropRole{*connection, role};
    // The keys go in front because the first of two equal keys wins, so they replace a user or
    // password that the database's own string may hold.
    auto as = [&](const std::string& keys) { return keys + ";" + database->connectionString(); };
    std::string userId = "User ID=" + role;

    auto user = [](const std::unique_ptr<Connection>& seat) {
        auto rows = seat->query("SELECT current_user");
        rows->next();
        return std::string(rows->textAt(0));
    };
    EXPECT_EQ(user(openConnection(as(userId + ";Password=\"" + password + "\""))), role);

    const std::string wrong = "Wr0ng-Secret";
    // The wrong password is tried through openConnection and through the class directly, so the
    // message must be clean of it even without the factory in between.
    for (const std::string& message :
         {errorMessage([&] { openConnection(as(userId + ";Password=" + wrong)); }), errorMessage([&] {
              PostgresConnection direct(ConnectionString::parse(as(userId + ";Password=" + wrong)));
          })}) {
        EXPECT_THAT(message, HasSubstr("password authentication failed for user \"" + role + "\""));
        EXPECT_THAT(message, Not(HasSubstr(wrong)));
    }
    EXPECT_THAT(errorMessage([&] { openConnection(as(userId + ";Password=")); }), HasSubstr("no password supplied"));

    // An empty password leaves it to libpq's own sources.
    TempDir dir;
    auto passFile = dir.path() / "pgpass";
    std::ofstream(passFile) << "*:*:*:" << role << ":Right-Pa55;word\n";
    // libpq ignores a password file that the group or others can read, so without this the second
    // round would fail for want of a password.
    std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    for (auto [variable, value] : {std::pair<const char*, std::string>{"PGPASSWORD", password},
                                   std::pair<const char*, std::string>{"PGPASSFILE", passFile.string()}}) {
        setenv(variable, value.c_str(), 1);
        EXPECT_EQ(user(openConnection(as(userId + ";Password=\"\""))), role) << variable;
        // The environment belongs to the whole process. Left set, PGPASSWORD would take precedence
        // over the file, and the second round would pass without reading it.
        unsetenv(variable);
    }

    // The suffix lands on the database name only because Database is the last pair of the string;
    // a pair added behind it would break this check.
    std::string missing = errorMessage([&] { openConnection(database->connectionString() + "_missing"); });
    EXPECT_THAT(missing, HasSubstr("database \"" +
                                   ConnectionString::parse(database->connectionString()).value("Database").value() +
                                   "_missing\" does not exist"));
}

} // namespace
} // namespace docreg::test
