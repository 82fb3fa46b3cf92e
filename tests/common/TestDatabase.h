// Test databases on every engine: a fresh, empty database of the test's own and a private working folder.
#pragma once

#include "db/Connection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace docreg::test {

enum class Engine { Sqlite, Postgres };

/// The engines the suites run on: SQLite always; PostgreSQL when the test script started a server
/// (DOCREG_TEST_PG names its connection parameters).
std::vector<Engine> testEngines();
std::string engineName(Engine engine);
/// Names the parameterised cases after their engine ("…/SQLite", "…/PostgreSQL").
std::string engineTestName(const ::testing::TestParamInfo<Engine>& info);
/// Names cases run per engine and table after both ("…/SQLite_VhodMakers").
std::string engineAndTableTestName(const ::testing::TestParamInfo<std::tuple<Engine, std::string>>& info);
/// Prints an engine by name in test messages.
void PrintTo(Engine engine, std::ostream* out);

/// The fixture of the cases that only the PostgreSQL engine has: skipped unless the test script started a server.
class PostgresOnlyTest : public ::testing::Test {
protected:
    /// A deriving fixture calls this first and returns when IsSkipped().
    void SetUp() override;
};

/// A temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Makes `dir` the working directory until destroyed.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& dir);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

/// A new database without tables (SQLite: an empty file; PostgreSQL: a database of its own on the test server),
/// dropped again at the end of the test.
class TestDatabase {
public:
    explicit TestDatabase(Engine engine);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Engine engine() const { return engine_; }
    /// A working folder of the test's own.
    const std::filesystem::path& dir() const { return dir_.path(); }
    /// The connection string that opens this database (absolute paths, so any working folder will do).
    std::string connectionString() const;
    /// A new connection of its own, as a second copy of the program would have.
    std::unique_ptr<Connection> connect() const;
    /// Writes options.ini naming this database into dir().
    void writeOptions() const;
    /// How docreg-db is told this database: the file's path, or --connection with the connection string.
    std::vector<std::string> toolArguments() const;

private:
    Engine engine_;
    TempDir dir_;
    std::string databaseName_; ///< PostgreSQL: the database created for this test
};

/// A server database with a table `item` (number, amount) of one row, and a connection `other` to it: the other
/// seat of the cases that lock the row or stop the server around a desk's statement.
class ServerItemTest : public PostgresOnlyTest {
protected:
    void SetUp() override;

    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<Connection> other;
};

/// Inserts a row and returns its number; `columns` and `values` as in an INSERT statement.
int64_t insertRow(Connection& connection, const std::string& table, const std::string& columns,
                  const std::vector<Value>& values);

/// The file's whole content; "" when it cannot be read.
std::string fileBytes(const std::filesystem::path& file);

/// The integer in the first column of the first row of `sql` (a count, say); an error when there is no row.
int64_t integerOf(Connection& connection, const std::string& sql, const std::vector<Value>& parameters = {});

/// The first column of every row of `sql`, as text; "(null)" for NULL.
std::vector<std::string> firstColumn(Connection& connection, const std::string& sql,
                                     const std::vector<Value>& parameters = {});

/// Each column as "name kind", a text column with its size: {"number counter", "title text(30)"}.
std::vector<std::string> describeColumns(const std::vector<ColumnInfo>& columns);

/// Every row of `table` as "value|value|...|" ("NULL" for NULL), in the order of its first column.
std::vector<std::string> rowsAsText(Connection& connection, std::string_view table);

/// Every table of the database, its columns and its rows, for "nothing changed" checks on any engine.
std::vector<std::string> databaseDump(Connection& connection);

} // namespace docreg::test
