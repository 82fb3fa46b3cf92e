// The benchmarks' databases, made once per run in a temporary folder (or on the test server) and removed at exit:
// the registers of the register and save benchmarks on each engine, and SQLite databases filled as a benchmark
// needs.
#pragma once

#include "db/Connection.h"
#include "store/Unit3.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace docreg {

inline constexpr int kDocuments = 1'000'000;

class BenchDatabase {
public:
    /// A database with the document schema, filled by `fill` in one transaction, its triggers firing: a SQLite file,
    /// or a database of its own on the server DOCREG_TEST_PG names.
    explicit BenchDatabase(const std::function<void(Connection&)>& fill, SqlDialect dialect = SqlDialect::Sqlite);

    /// The registers: kDocuments incoming and outgoing documents, half of them done, with 1,500,000
    /// assignments on each side. The rows are written by the database itself (a recursive query, generate_series)
    /// before the indexes, triggers and change log, as a copy is made: the log starts empty.
    /// A file in a temporary folder, made at first use.
    static BenchDatabase& sqlite();
    /// A second file of the same registers, for the benchmarks that add to what it holds.
    static BenchDatabase& sqliteSecond();
    /// The same registers with `documents` incoming and outgoing documents and one and a half times as many
    /// assignments on each side, on SQLite; one database per size, made at first use.
    static BenchDatabase& sqliteOfSize(int documents);
    /// Whether DOCREG_BENCH_4M=1 asks for the benchmarks on 4,000,000 documents (their database takes minutes).
    static bool fourMillionWanted();
    /// The same registers in a file without the text index, for what the index adds to a save.
    static BenchDatabase& sqliteWithoutTextIndex();
    /// Whether DOCREG_TEST_PG names a server (tools/with-test-postgres.sh starts one).
    static bool serverAtHand();
    /// A database of its own on that server, made at first use.
    static BenchDatabase& postgres();
    /// The same registers in a second database there without the text index, for what the index adds to a save.
    static BenchDatabase& postgresWithoutTextIndex();

    ~BenchDatabase();
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    SqlDialect dialect() const { return dialect_; }
    /// Documents in each register of a registers database.
    int documents() const { return documents_; }
    /// The SQLite file (SQLite only).
    std::filesystem::path file() const { return dir_ / "docs.mdb"; }
    /// The folder of options.ini naming the database, and of the SQLite file.
    const std::filesystem::path& dir() const { return dir_; }
    std::string connectionString() const { return connectionString_; }
    /// A connection of its own, as another desk has, with the program's settings.
    std::unique_ptr<Connection> connect() const;
    /// The data module opened on the database from its folder's options.ini, made at first use.
    TDM& module();
    /// A new data module opened as the program opens it at its start, from the database's folder.
    std::unique_ptr<TDM> openModule() const;

private:
    enum class TextIndex { With, Without };
    BenchDatabase(SqlDialect dialect, int documents, TextIndex textIndex);
    /// The registers' rows, inside createSchema's transaction.
    void fillRegisters(Connection& connection);
    void writeOptions();
    /// The empty database of this engine, its connection string set.
    std::unique_ptr<Connection> makeDatabase();

    SqlDialect dialect_;
    int documents_ = kDocuments;
    std::filesystem::path dir_;
    std::string connectionString_;
    std::string serverDatabase_; ///< PostgreSQL: the database made for the run, dropped at exit
    std::unique_ptr<TDM> module_;
};

/// The register benchmarks' SQLite database: BenchDatabase::sqlite().
BenchDatabase& database();

} // namespace docreg
