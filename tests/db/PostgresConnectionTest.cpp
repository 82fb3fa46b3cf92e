// The PostgreSQL engine on a real server: values as the SQLite engine gives them, the schema's names and kinds,
// counters, rows affected, the server's messages, transactions, and how a password travels.
#include "db/PostgresConnection.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionString.h"
#include "db/DatabaseError.h"
#include "db/JetSql.h"
#include "db/Text.h"
#include "store/Schema.h"
#include "store/SchemaDdl.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class PostgresConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto engines = testEngines();
        if (std::find(engines.begin(), engines.end(), Engine::Postgres) == engines.end())
            GTEST_SKIP() << "needs a PostgreSQL server: run the tests through tools/with-test-postgres.sh";
        database = std::make_unique<TestDatabase>(Engine::Postgres);
        connection = database->connect();
    }

    std::vector<std::string> column(const std::string& sql, const std::vector<Value>& parameters = {}) {
        std::vector<std::string> values;
        auto rows = connection->query(sql, parameters);
        while (rows->next())
            values.push_back(rows->isNull(0) ? "(null)" : std::string(rows->textAt(0)));
        return values;
    }

    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<Connection> connection;
};

TEST_F(PostgresConnectionTest, ValuesReadAsTheSqliteEngineGivesThem) {
    struct Case {
        const char* column;
        Value written;
        std::optional<std::string> text; ///< nothing: NULL
        std::optional<int64_t> integer;  ///< for yes/no and integer columns; NULL reads 0 as on SQLite
    };
    const Case cases[] = {
        {"IsDo", Value::integer(1), "1", 1},
        {"IsDo", Value::integer(0), "0", 0},
        {"IsDo", Value::text("1"), "1", 1},
        {"IsDo", Value(), std::nullopt, 0},
        {"date2", Value::text("2026-12-22"), "2026-12-22", std::nullopt},
        {"date2", Value::text("2026-12-22 00:00:00"), "2026-12-22", std::nullopt},
        {"date2", Value::text("2026-12-22 14:30:05"), "2026-12-22 14:30:05", std::nullopt},
        {"date2", Value::text("2026-12-22T08:00"), "2026-12-22 08:00:00", std::nullopt},
        {"date2", Value::text("2026-12-22 00:00:00.25"), "2026-12-22 00:00:00.25", std::nullopt},
        {"date2", Value(), std::nullopt, std::nullopt},
        {"id_makers", Value(), std::nullopt, 0},
        {"id_makers", Value::integer(-7), "-7", -7},
        {"id_makers", Value::integer(2147483647), "2147483647", 2147483647},
        {"id_makers", Value::text("12"), "12", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + (c.text ? *c.text : "NULL"));
        int64_t id =
            insertRow(*connection, "VhodMakers", std::string("id_vhod, ") + c.column, {Value::integer(1), c.written});
        auto rows = connection->query("SELECT " + std::string(c.column) + " FROM VhodMakers WHERE number = ?",
                                      {Value::integer(id)});
        ASSERT_TRUE(rows->next());
        EXPECT_EQ(rows->isNull(0), !c.text);
        if (c.text) {
            EXPECT_EQ(rows->textAt(0), *c.text);
        }
        if (c.integer) {
            EXPECT_EQ(rows->integerAt(0), *c.integer);
        }
        EXPECT_FALSE(rows->next());
    }

    // Unset, a yes/no column reads false; text of any length and script comes back as written.
    std::string memo(100000, 'x');
    int64_t id =
        insertRow(*connection, "vhod", "tema, descr", {Value::text("Тема ? «в кавычках» 'и так'"), Value::text(memo)});
    auto rows = connection->query("SELECT IsDo, tema, descr, '?' FROM vhod WHERE number = ?", {Value::integer(id)});
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->integerAt(0), 0);
    EXPECT_EQ(rows->textAt(1), "Тема ? «в кавычках» 'и так'");
    EXPECT_EQ(rows->textAt(2), memo);
    EXPECT_EQ(rows->textAt(3), "?");
    EXPECT_EQ(rows->columnName(1), "tema");
}

TEST_F(PostgresConnectionTest, SchemaNamesAreLowerCaseOnTheServerAndTheProgramsOwnElsewhere) {
    // As the data module sends it, after the Jet translation of its double-quoted date.
    connection->execute(
        translateJetStatement("Insert into VhodMakers (id_vhod,id_makers,date2) values (12,3,\"2026-12-22\")"));
    EXPECT_THAT(column("SELECT IsDo FROM VHODMAKERS WHERE ID_VHOD = 12"), ::testing::ElementsAre("0"));
    EXPECT_THAT(column("SELECT date2 FROM vhodmakers WHERE id_vhod = 12"), ::testing::ElementsAre("2026-12-22"));

    EXPECT_THAT(column("SELECT table_name::text FROM information_schema.tables WHERE table_schema = 'public' "
                       "ORDER BY table_name"),
                ::testing::ElementsAre("makers", "nosit", "place", "source", "type_doc", "vhod", "vhodmakers", "vihod",
                                       "vihodmakers"));
    EXPECT_THAT(column("SELECT column_name::text FROM information_schema.columns WHERE table_name = 'makers' "
                       "ORDER BY ordinal_position"),
                ::testing::ElementsAre("number", "fio"));

    for (const TableDef& table : documentSchema()) {
        SCOPED_TRACE(table.name);
        std::vector<ColumnInfo> columns = connection->tableColumns(table.name);
        ASSERT_EQ(columns.size(), table.columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].name, foldCase(table.columns[i].name));
            EXPECT_EQ(columns[i].kind, table.columns[i].kind) << columns[i].name;
            EXPECT_EQ(columns[i].size, table.columns[i].kind == FieldKind::Text ? table.columns[i].size : 0)
                << columns[i].name;
        }
    }
    EXPECT_EQ(connection->tableColumns("VIHODMAKERS").at(3).name, "isdo");
    EXPECT_THAT(column("SELECT indexdef FROM pg_indexes WHERE tablename = 'vihodmakers' AND indexdef NOT LIKE "
                       "'%UNIQUE%'"),
                ::testing::ElementsAre(HasSubstr("(id_vihod)")));
}

TEST_F(PostgresConnectionTest, ColumnKindsOfATableMadeElsewhere) {
    connection->execute("CREATE TABLE Extra (Id serial, big bigint GENERATED ALWAYS AS IDENTITY, small smallint, "
                        "code char(5), free varchar, amount numeric(5,2), day date, moment timestamptz, note text, "
                        "flag boolean, Title varchar(30))");
    struct Expected {
        const char* name;
        FieldKind kind;
        int size;
    };
    const Expected expected[] = {
        {"id", FieldKind::Counter, 0},   {"big", FieldKind::Counter, 0},     {"small", FieldKind::Integer, 0},
        {"code", FieldKind::Text, 5},    {"free", FieldKind::Memo, 0},       {"amount", FieldKind::Memo, 0},
        {"day", FieldKind::DateTime, 0}, {"moment", FieldKind::DateTime, 0}, {"note", FieldKind::Memo, 0},
        {"flag", FieldKind::Boolean, 0}, {"title", FieldKind::Text, 30},
    };
    std::vector<ColumnInfo> columns = connection->tableColumns("extra");
    ASSERT_EQ(columns.size(), std::size(expected));
    for (size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].name, expected[i].name);
        EXPECT_EQ(columns[i].kind, expected[i].kind) << expected[i].name;
        EXPECT_EQ(columns[i].size, expected[i].size) << expected[i].name;
    }
    connection->execute("ALTER TABLE extra DROP COLUMN small");
    EXPECT_EQ(connection->tableColumns("extra").size(), std::size(expected) - 1) << "dropped columns are gone";
}

TEST_F(PostgresConnectionTest, CountersAreNeverReusedAndLastInsertIdIsThisConnectionsOwn) {
    int64_t first = insertRow(*connection, "vhod", "tema", {Value::text("a")});
    int64_t second = insertRow(*connection, "vhod", "tema", {Value::text("b")});
    EXPECT_EQ(second, first + 1);
    connection->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(second)});
    int64_t third = insertRow(*connection, "vhod", "tema", {Value::text("c")});
    EXPECT_GT(third, second);
    EXPECT_THAT(column("SELECT number FROM vhod WHERE tema = 'c'"), ::testing::ElementsAre(std::to_string(third)));

    // Another seat's insert in between does not change what this connection was given.
    auto seat = database->connect();
    int64_t mine = insertRow(*connection, "makers", "FIO", {Value::text("Иванов")});
    insertRow(*seat, "makers", "FIO", {Value::text("Петров")});
    EXPECT_EQ(connection->lastInsertId(), mine);
}

TEST_F(PostgresConnectionTest, RowsAffected) {
    int64_t document = insertRow(*connection, "vhod", "tema, IsDo", {Value::text("Документ"), Value::integer(0)});
    int64_t otherDocument = insertRow(*connection, "vhod", "tema", {Value::text("Другой")});
    for (int64_t owner : {document, document, otherDocument})
        insertRow(*connection, "VhodMakers", "id_vhod", {Value::integer(owner)});
    struct Case {
        const char* sql;
        std::vector<Value> parameters;
        int64_t rows;
    };
    const Case cases[] = {
        {"UPDATE vhod SET tema = ? WHERE number = ? AND tema = ? AND descr IS NULL",
         {Value::text("Новая"), Value::integer(document), Value::text("Документ")},
         1},
        {"UPDATE vhod SET tema = ? WHERE number = ? AND tema = ?",
         {Value::text("Поздно"), Value::integer(document), Value::text("Документ")},
         0},
        {"UPDATE vhod SET IsDo = ? WHERE number = ? AND IsDo = ?",
         {Value::integer(1), Value::integer(document), Value::integer(0)},
         1},
        {"UPDATE vhod SET IsDo = ? WHERE number = ? AND IsDo = ?",
         {Value::integer(1), Value::integer(document), Value::integer(0)},
         0},
        {"UPDATE VhodMakers SET IsDo = ? WHERE id_vhod = ?", {Value::integer(1), Value::integer(document)}, 2},
        // The trigger's deletions of the assignments do not count.
        {"DELETE FROM vhod WHERE number = ?", {Value::integer(document)}, 1},
        {"DELETE FROM vhod WHERE number = ?", {Value::integer(document)}, 0},
        {"SELECT count(*) FROM vhod", {}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(connection->execute(c.sql, c.parameters), c.rows) << c.sql;
    EXPECT_THAT(column("SELECT id_vhod FROM VhodMakers"), ::testing::ElementsAre(std::to_string(otherDocument)));
}

TEST_F(PostgresConnectionTest, ErrorsAreTheServersOwnWords) {
    insertRow(*connection, "vhod", "tema", {Value::text("a")});
    struct Case {
        std::function<void()> action;
        const char* message;
    };
    const Case cases[] = {
        {[&] { connection->tableColumns("nonexistent"); }, "\"nonexistent\""},
        {[&] { connection->execute("SELECT * FROM nonexistent"); }, "relation \"nonexistent\" does not exist"},
        {[&] { connection->execute("SELECT ? + 1"); }, "expects 1 parameters, 0 were given"},
        {[&] { connection->execute("SELECT 1", {Value::integer(1)}); }, "expects 0 parameters, 1 were given"},
        {[&] { connection->execute("INSERT INTO vhod (id_source) VALUES (?)", {Value::text("abc")}); },
         "invalid input syntax for type integer: \"abc\""},
        {[&] { connection->execute("INSERT INTO vhod (number) VALUES (1)"); },
         "duplicate key value violates unique constraint \"vhod_pkey\". Key (number)=(1) already exists."},
        {[&] {
             connection->execute(
                 translateJetStatement("Insert into VhodMakers (id_vhod,id_makers,date2) values (3,,\"2026-12-22\")"));
         },
         "syntax error at or near \",\""},
        {[&] { connection->query("SELECT 'a'::integer"); }, "invalid input syntax for type integer"},
        {[&] {
             auto rows = connection->query("SELECT 'x'");
             rows->next();
             rows->integerAt(0);
         },
         "holds 'x', which is not an integer"},
    };
    for (const Case& c : cases) {
        std::string message = errorMessage(c.action);
        EXPECT_THAT(message, HasSubstr(c.message));
        EXPECT_THAT(message, Not(HasSubstr("ERROR:")));
        EXPECT_FALSE(message.ends_with('\n')) << message;
    }
    // Outside a transaction a failed statement spoils nothing for the next.
    EXPECT_THAT(column("SELECT count(*) FROM vhod"), ::testing::ElementsAre("1"));
}

TEST_F(PostgresConnectionTest, Transactions) {
    auto count = [&] { return column("SELECT count(*) FROM nosit").at(0); };
    connection->beginTransaction();
    insertRow(*connection, "nosit", "name", {Value::text("a")});
    connection->rollback();
    EXPECT_EQ(count(), "0");

    // Transactions do not nest, as on SQLite; the refused BEGIN leaves the open one as it was.
    connection->beginTransaction();
    insertRow(*connection, "nosit", "name", {Value::text("kept")});
    EXPECT_THAT(errorMessage([&] { connection->beginTransaction(); }), HasSubstr("within a transaction"));
    auto seat = database->connect()->query("SELECT count(*) FROM nosit");
    ASSERT_TRUE(seat->next());
    EXPECT_EQ(seat->integerAt(0), 0) << "another seat sees nothing before the commit";
    connection->commit();
    EXPECT_THAT(column("SELECT name FROM nosit ORDER BY number"), ::testing::ElementsAre("kept"));

    // A transaction whose statement failed cannot be committed as if nothing happened.
    connection->beginTransaction();
    insertRow(*connection, "nosit", "name", {Value::text("lost")});
    EXPECT_THROW(connection->execute("SELECT * FROM nonexistent"), DatabaseError);
    EXPECT_THAT(errorMessage([&] { connection->commit(); }), HasSubstr("rolled back"));
    EXPECT_EQ(count(), "1");
    EXPECT_THAT(errorMessage([&] { connection->commit(); }), HasSubstr("no transaction"));
    EXPECT_NO_THROW(connection->rollback());

    // The schema is made all or nothing.
    connection->execute("DROP TABLE vihodmakers");
    connection->execute("DROP TABLE vihod");
    std::vector<TableDef> tables;
    for (const TableDef& table : documentSchema())
        if (table.name == "vihod" || table.name == "nosit")
            tables.push_back(table);
    ASSERT_EQ(tables.at(0).name, "nosit");
    std::swap(tables[0], tables[1]);
    EXPECT_THAT(errorMessage([&] { createSchema(*connection, tables); }), HasSubstr("\"nosit\" already exists"));
    EXPECT_THAT(errorMessage([&] { connection->tableColumns("vihod"); }), HasSubstr("vihod"));
}

TEST_F(PostgresConnectionTest, ConnectingAndPasswords) {
    // A role of the test server's group that must give a password (tools/with-test-postgres.sh).
    const std::string role = "docreg_pw_" + std::to_string(getpid());
    const std::string password = "Right-Pa55;word";
    connection->execute("CREATE ROLE " + role + " LOGIN IN ROLE docreg_password_login PASSWORD 'Right-Pa55;word'");
    struct DropRole {
        Connection& connection;
        std::string role;
        ~DropRole() { connection.execute("DROP ROLE " + role); }
    } dropRole{*connection, role};
    auto as = [&](const std::string& keys) { return keys + ";" + database->connectionString(); };
    std::string userId = "User ID=" + role;

    EXPECT_NO_THROW(openConnection(as(userId + ";Password=\"" + password + "\""))->tableColumns("vhod"));

    const std::string wrong = "Wr0ng-Secret";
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
    std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    for (auto [variable, value] : {std::pair<const char*, std::string>{"PGPASSWORD", password},
                                   std::pair<const char*, std::string>{"PGPASSFILE", passFile.string()}}) {
        setenv(variable, value.c_str(), 1);
        EXPECT_NO_THROW(openConnection(as(userId + ";Password=\"\""))->tableColumns("vhod")) << variable;
        unsetenv(variable);
    }

    std::string missing = errorMessage([&] { openConnection(database->connectionString() + "_missing"); });
    EXPECT_THAT(missing, HasSubstr("database \"" +
                                   ConnectionString::parse(database->connectionString()).value("Database").value() +
                                   "_missing\" does not exist"));
}

} // namespace
} // namespace docreg::test
