// Creating and removing test databases.
#include "TestDatabase.h"

#include "Schema.h"
#include "SqliteConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <unistd.h>

namespace docreg::test {

std::vector<Engine> testEngines() {
    std::vector<Engine> engines = {Engine::Sqlite};
    if (std::getenv("DOCREG_TEST_PG"))
        engines.push_back(Engine::Postgres);
    return engines;
}

std::string engineName(Engine engine) {
    return engine == Engine::Sqlite ? "SQLite" : "PostgreSQL";
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "docreg-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

WorkingDirectory::WorkingDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

WorkingDirectory::~WorkingDirectory() {
    std::error_code error;
    std::filesystem::current_path(previous_, error);
}

TestDatabase::TestDatabase(Engine engine) : engine_(engine) {
    if (engine_ == Engine::Postgres)
        throw std::runtime_error("PostgreSQL test databases are not available yet");
    SqliteConnection::createFile(dir() / "docs.mdb")->createSchema(documentSchema());
}

TestDatabase::~TestDatabase() = default;

std::string TestDatabase::connectionString() const {
    return "Provider=SQLite;Data Source=" + (dir() / "docs.mdb").string();
}

std::unique_ptr<Connection> TestDatabase::connect() const {
    return std::make_unique<SqliteConnection>(dir() / "docs.mdb");
}

void TestDatabase::writeOptions() const {
    std::ofstream out(dir() / "options.ini");
    out << "[Options]\nConnectionString=" << connectionString() << "\n";
}

int64_t insertRow(Connection& connection, const std::string& table, const std::string& columns,
                  const std::vector<Value>& values) {
    std::string marks;
    for (size_t i = 0; i < values.size(); ++i)
        marks += i ? ", ?" : "?";
    connection.execute("INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")", values);
    return connection.lastInsertId();
}

} // namespace docreg::test
