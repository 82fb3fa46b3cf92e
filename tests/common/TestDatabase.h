// Test databases on every engine: a fresh database with the document schema and a private working folder.
#pragma once

#include "db/Connection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace docreg::test {

enum class Engine { Sqlite, Postgres };

/// The engines the suites run on: SQLite always; PostgreSQL when the test script started a server
/// (DOCREG_TEST_PG names its connection parameters).
std::vector<Engine> testEngines();
std::string engineName(Engine engine);
/// Names the parameterised cases after their engine ("…/SQLite", "…/PostgreSQL").
std::string engineTestName(const ::testing::TestParamInfo<Engine>& info);
/// Prints an engine by name in test messages.
void PrintTo(Engine engine, std::ostream* out);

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

/// A new, empty database with the schema, dropped again at the end of the test.
class TestDatabase {
public:
    /// Without the schema: SQLite's file does not exist yet; PostgreSQL's database exists and has no tables.
    explicit TestDatabase(Engine engine, bool withSchema = true);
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

private:
    Engine engine_;
    TempDir dir_;
    std::string databaseName_; ///< PostgreSQL: the database created for this test
};

/// Inserts a row and returns its number; `columns` and `values` as in an INSERT statement.
int64_t insertRow(Connection& connection, const std::string& table, const std::string& columns,
                  const std::vector<Value>& values);

} // namespace docreg::test
