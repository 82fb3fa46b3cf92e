// Creating and removing test databases.
#include "tests/common/TestDatabase.h"

#include "db/ConnectionString.h"
#include "db/PostgresConnection.h"
#include "db/SqliteConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace docreg::test {

// Gives each test a database that nobody else uses and the helpers to fill and read it. The
// environment variable DOCREG_TEST_PG decides whether PostgreSQL takes part; SQLite needs nothing
// but a folder. A TestDatabase creates its database in the constructor, hands out separate
// connections to it and removes it in the destructor. The text helpers below it build on each
// other up to databaseDump, which turns a whole database into comparable lines.
std::vector<Engine> testEngines() {
    std::vector<Engine> engines = {Engine::Sqlite};
    if (std::getenv("DOCREG_TEST_PG"))
        engines.push_back(Engine::Postgres);
    return engines;
}

void PostgresOnlyTest::SetUp() {
    // GTEST_SKIP leaves only this function, which is why a deriving SetUp has to ask IsSkipped()
    // itself.
    if (!std::getenv("DOCREG_TEST_PG"))
        GTEST_SKIP() << "needs a PostgreSQL server: run the tests through tools/with-test-postgres.sh";
}

void ServerItemTest::SetUp() {
    PostgresOnlyTest::SetUp();
    // Without this return the lines below would try to reach a server that was not started.
    if (IsSkipped())
        return;
    database = std::make_unique<TestDatabase>(Engine::Postgres);
    other = database->connect();
    other->execute("CREATE TABLE item (number serial PRIMARY KEY, amount integer)");
    other->execute("INSERT INTO item (amount) VALUES (1)");
}

std::string engineTestName(const ::testing::TestParamInfo<Engine>& info) {
    return engineName(info.param);
}

std::string engineAndTableTestName(const ::testing::TestParamInfo<std::tuple<Engine, std::string>>& info) {
    return engineName(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
}

void PrintTo(Engine engine, std::ostream* out) {
    *out << engineName(engine);
}

std::string engineName(Engine engine) {
    return engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
}

TempDir::TempDir() {
    // mkdtemp replaces the six X in place, so it needs a string it can write to, and afterwards
    // `pattern` holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "docreg-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // The overload with an error code does not throw on a failed removal, which would end the
    // program when it happens in a destructor.
    std::filesystem::remove_all(path_, error);
}

// The old folder is stored in the initialiser, before the body changes it. The working directory
// belongs to the whole process, so it changes for all its threads.
WorkingDirectory::WorkingDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

WorkingDirectory::~WorkingDirectory() {
    std::error_code error;
    std::filesystem::current_path(previous_, error);
}

namespace {

/// DOCREG_TEST_PG: a connection string without a database, for a server where it may create and drop databases.
std::string serverConnectionString() {
    const char* server = std::getenv("DOCREG_TEST_PG");
    // An empty variable is refused like an unset one.
    if (!server || !*server)
        throw std::runtime_error("DOCREG_TEST_PG names no PostgreSQL server; tools/with-test-postgres.sh starts one");
    return server;
}

/// The server's maintenance database, for creating and dropping the tests' own.
std::unique_ptr<Connection> connectMaintenance() {
    return std::make_unique<PostgresConnection>(
        ConnectionString::parse(serverConnectionString() + ";Database=postgres"));
}

/// Unique among the tests that run at once on one server: the process, a counter and a random part.
std::string uniqueDatabaseName() {
    // The process number separates test programs running side by side, the counter separates
    // databases within one program. Process 4321 could get docreg_test_4321_1_70515 first and
    // docreg_test_4321_2_ with another random part next.
    static std::atomic<int> counter{0};
    std::random_device random;
    return "docreg_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" +
           std::to_string(random() % 1000000);
}

} // namespace

// The folder is a member and exists before this body runs, so the SQLite file can be put into it.
// databaseName_ stays empty for SQLite.
TestDatabase::TestDatabase(Engine engine) : engine_(engine) {
    if (engine_ == Engine::Sqlite) {
        SqliteConnection::createFile(dir() / "docs.mdb");
        return;
    }
    databaseName_ = uniqueDatabaseName();
    // A generated name of letters, digits and '_': safe to write into the statement, which takes no parameters.
    connectMaintenance()->execute("CREATE DATABASE " + databaseName_ + " TEMPLATE template0 ENCODING 'UTF8'");
}

TestDatabase::~TestDatabase() {
    // The SQLite file needs no step of its own: it goes with the folder, which is destroyed after
    // this body.
    if (engine_ != Engine::Postgres)
        return;
    // An exception must not leave a destructor, so a failed drop is reported as a test failure
    // instead.
    try {
        // FORCE: a connection a failed test left open must not keep the database alive.
        auto maintenance = connectMaintenance();
        // The database goes first: PostgreSQL refuses to drop a role while objects or privileges
        // in a database still refer to it.
        maintenance->execute("DROP DATABASE IF EXISTS " + databaseName_ + " WITH (FORCE)");
        // The roles the schema made for the database belong to the whole server.
        maintenance->execute("DROP ROLE IF EXISTS " + databaseName_ + "_clerk, " + databaseName_ + "_reader, " +
                             databaseName_ + "_admin");
    } catch (const std::exception& e) {
        ADD_FAILURE() << "cannot drop the test database " << databaseName_ << ": " << e.what();
    }
}

std::string TestDatabase::connectionString() const {
    if (engine_ == Engine::Postgres)
        return serverConnectionString() + ";Database=" + databaseName_;
    return "Provider=SQLite;Data Source=" + (dir() / "docs.mdb").string();
}

std::unique_ptr<Connection> TestDatabase::connect() const {
    if (engine_ == Engine::Postgres)
        return std::make_unique<PostgresConnection>(ConnectionString::parse(connectionString()));
    // Opens the file by its path, without going through connectionString(). Each call gives a new
    // connection, so two of them act as two seats.
    return std::make_unique<SqliteConnection>(dir() / "docs.mdb");
}

void TestDatabase::writeOptions() const {
    std::ofstream out(dir() / "options.ini");
    out << "[Options]\nConnectionString=" << connectionString() << "\n";
}

std::vector<std::string> TestDatabase::toolArguments() const {
    if (engine_ == Engine::Postgres)
        return {"--connection", connectionString()};
    return {(dir() / "docs.mdb").string()};
}

int64_t insertRow(Connection& connection, const std::string& table, const std::string& columns,
                  const std::vector<Value>& values) {
    // One mark per value: three values give "?, ?, ?". Only the values are bound as parameters;
    // the table and column names go into the statement as they are, so they must come from the
    // test's own code.
    std::string marks;
    for (size_t i = 0; i < values.size(); ++i)
        marks += i ? ", ?" : "?";
    connection.execute("INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")", values);
    // Must follow the insert on the same connection, before another insert changes the answer.
    return connection.lastInsertId(table);
}

std::string fileBytes(const std::filesystem::path& file) {
    // Binary mode keeps every byte as stored, so two files can be compared exactly.
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

int64_t integerOf(Connection& connection, const std::string& sql, const std::vector<Value>& parameters) {
    auto rows = connection.query(sql, parameters);
    if (!rows->next())
        throw std::runtime_error("no row: " + sql);
    return rows->integerAt(0);
}

std::vector<std::string> firstColumn(Connection& connection, const std::string& sql,
                                     const std::vector<Value>& parameters) {
    std::vector<std::string> values;
    auto rows = connection.query(sql, parameters);
    while (rows->next())
        values.push_back(rows->isNull(0) ? "(null)" : std::string(rows->textAt(0)));
    return values;
}

std::vector<std::string> describeColumns(const std::vector<ColumnInfo>& columns) {
    std::vector<std::string> out;
    for (const ColumnInfo& column : columns) {
        std::string text = column.name + " " + std::string(fieldKindName(column.kind));
        // A text column shows its size even when that is 0; a column of another kind shows it only
        // when it is not 0.
        if (column.kind == FieldKind::Text || column.size != 0)
            text += "(" + std::to_string(column.size) + ")";
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> rowsAsText(Connection& connection, std::string_view table) {
    // The engine leaves the order open without ORDER BY, and then equal tables could give
    // different lists. Rows that share their first column have no fixed order among themselves.
    auto rows = connection.query("SELECT * FROM " + std::string(table) + " ORDER BY 1");
    std::vector<std::string> out;
    while (rows->next()) {
        std::string line;
        for (int column = 0; column < rows->columnCount(); ++column)
            line += (rows->isNull(column) ? std::string("NULL") : std::string(rows->textAt(column))) + "|";
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> databaseDump(Connection& connection) {
    // Each engine lists its tables from its own catalogue. Sorting by name keeps two dumps of the
    // same database in the same order.
    const std::vector<std::string> tables =
        firstColumn(connection, connection.dialect() == SqlDialect::Sqlite
                                    ? "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"
                                    : "SELECT table_name::text FROM information_schema.tables WHERE table_schema = "
                                      "current_schema() ORDER BY 1");
    std::vector<std::string> dump;
    for (const std::string& table : tables) {
        std::string columns = "table " + table + ":";
        for (const std::string& column : describeColumns(connection.tableColumns(table)))
            columns += " " + column;
        // The line with the columns precedes the rows, so a changed column shows up even in a
        // table without rows.
        dump.push_back(columns);
        for (std::string& row : rowsAsText(connection, table))
            dump.push_back(std::move(row));
    }
    return dump;
}

} // namespace docreg::test
