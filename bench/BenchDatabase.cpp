// Building the benchmarks' databases with the rows written by the database engine itself.
#include "bench/BenchDatabase.h"

#include "db/ConnectionFactory.h"
#include "db/SqliteConnection.h"
#include "store/Schema.h"
#include "store/SchemaDdl.h"
#include "store/TextSearchSchema.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

namespace docreg {
namespace {

// mkdtemp replaces the X's inside the string it is given, so the pattern must be writable and
// holds the new folder's name afterwards.
std::filesystem::path makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "docreg-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

/// The numbers 1..count as the rows of `n(i)`, in the engine's words.
std::string numbers(SqlDialect dialect, int count) {
    // With count 3 the recursion adds 2 and 3, then stops because 3 < 3 fails. The text ends in a
    // space so that the caller's INSERT can follow directly.
    if (dialect == SqlDialect::Sqlite)
        return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
               ") ";
    return "WITH n(i) AS (SELECT generate_series(1, " + std::to_string(count) + ")) ";
}

// PostgreSQL does not store an integer such as i % 2 in a boolean column without a cast; for a
// comparison such as i % 3 = 0 the cast changes nothing. SQLite keeps the 0 or 1 as it is.
std::string flag(SqlDialect dialect, const std::string& condition) {
    return dialect == SqlDialect::Sqlite ? "(" + condition + ")" : "(" + condition + ")::boolean";
}

} // namespace

BenchDatabase::BenchDatabase(SqlDialect dialect, int documents, TextIndex textIndex)
    : dialect_(dialect), documents_(documents), dir_(makeTempDir()) {
    std::unique_ptr<Connection> connection = makeDatabase();
    // The rows are written from a callback within createSchema's own transaction, so fillRegisters
    // must neither begin nor commit one.
    createSchema(
        *connection, documentSchema(), [this](Connection& c) { fillRegisters(c); }, ChangeLogging::On,
        FillStage::BeforeRules);
    if (textIndex == TextIndex::Without) {
        // All the schema has but the text index: its triggers and tables taken away again.
        connection->beginTransaction();
        for (const SearchedRegister& searched : searchedRegisters()) {
            // The statements are collected first and run after the reading loop, so no trigger is
            // dropped while the catalogue query is still delivering rows. GLOB and starts_with
            // take the underscore after the index name literally, where LIKE would let it match
            // any character. PostgreSQL's DROP TRIGGER also needs the table's name, hence the
            // join.
            std::vector<std::string> drops;
            auto rows =
                dialect == SqlDialect::Sqlite
                    ? connection->query("SELECT 'DROP TRIGGER ' || name FROM sqlite_master WHERE type = 'trigger' AND "
                                        "name GLOB ?",
                                        {Value::text(searched.index + "_*")})
                    : connection->query("SELECT 'DROP TRIGGER ' || t.tgname || ' ON ' || c.relname FROM pg_trigger t "
                                        "JOIN pg_class c ON c.oid = t.tgrelid WHERE NOT t.tgisinternal AND "
                                        "starts_with(t.tgname, ?)",
                                        {Value::text(searched.index + "_")});
            while (rows->next())
                drops.emplace_back(rows->textAt(0));
            for (const std::string& drop : drops)
                connection->execute(drop);
            // The table goes after its triggers, which would otherwise still fire on a save and
            // miss it.
            connection->execute("DROP TABLE " + searched.index);
        }
        connection->commit();
    }
    // Gives the planner statistics on the freshly loaded rows, so that the first measurements do
    // not depend on when autovacuum gets to them.
    if (dialect == SqlDialect::Postgres)
        connect()->execute("ANALYZE");
    writeOptions();
}

// documents_ keeps its default here whatever the callback writes, so documents() tells nothing
// about such a database.
BenchDatabase::BenchDatabase(const std::function<void(Connection&)>& fill, SqlDialect dialect)
    : dialect_(dialect), dir_(makeTempDir()) {
    createSchema(*makeDatabase(), documentSchema(), fill);
    writeOptions();
}

// Also sets connectionString_, which writeOptions() and connect() use, so it must run before
// either; dir_ must already exist for the SQLite file.
std::unique_ptr<Connection> BenchDatabase::makeDatabase() {
    if (dialect_ == SqlDialect::Sqlite) {
        connectionString_ = "Provider=SQLite;Data Source=" + file().string();
        return SqliteConnection::createFile(file());
    }
    // DOCREG_TEST_PG must be set by now; serverAtHand() tells whether it is.
    std::string server = std::getenv("DOCREG_TEST_PG");
    static int made = 0;
    // The process id keeps simultaneous runs apart and the counter the databases of one run:
    // process 4120 makes docreg_bench_4120_1, then docreg_bench_4120_2.
    serverDatabase_ = "docreg_bench_" + std::to_string(getpid()) + "_" + std::to_string(++made);
    // A database is created from a connection to another one, here postgres. template0 allows an
    // encoding that differs from the server's default.
    openConnection(server + ";Database=postgres")
        ->execute("CREATE DATABASE " + serverDatabase_ + " TEMPLATE template0 ENCODING 'UTF8'");
    connectionString_ = server + ";Database=" + serverDatabase_;
    return openConnection(connectionString_);
}

void BenchDatabase::writeOptions() {
    // The stream is a temporary, so the file is flushed and closed when the statement ends and a
    // module can read it at once.
    std::ofstream(dir_ / "options.ini") << "[Options]\nConnectionString=" << connectionString_ << "\n";
}

// The reference lists come first because the documents name their rows by number, counting from 1
// in the empty tables.
void BenchDatabase::fillRegisters(Connection& connection) {
    SqlDialect d = dialect_;
    for (const char* name : {"Бумага", "Факс", "Электронная почта"})
        connection.execute("INSERT INTO nosit (name) VALUES (?)", {Value::text(name)});
    connection.execute("INSERT INTO type_doc (name) VALUES ('Письмо')");
    connection.execute("INSERT INTO place (name) VALUES ('Архив')");
    connection.execute(numbers(d, 200) + "INSERT INTO source (name) SELECT 'Отправитель № ' || i FROM n");
    connection.execute(numbers(d, 20) + "INSERT INTO makers (FIO) SELECT 'Исполнитель ' || i FROM n");
    // Values for the first six columns of both registers, in the order of their column lists. The
    // remainders stay within the lists filled above: i = 200 gives medium 1 + 200 % 3 = 3 and
    // sender 1 + 200 % 200 = 1.
    const std::string common = "'2026-03-01', '2026-02-01', 1 + i % 3, 1, 1 + i % 200, 1, ";
    connection.execute(numbers(d, documents_) +
                       "INSERT INTO vhod (date_control, date_priem, id_type_1, id_type, id_source, id_palce, tema, "
                       "descr, on_vihod, IsDo) SELECT " +
                       common +
                       "'Запрос сведений № ' || i, 'Просим рассмотреть и дать ответ в установленный срок.', NULL, " +
                       flag(d, "i % 2") + " FROM n");
    // Outgoing document i answers incoming document i, so vhod is filled before this.
    connection.execute(numbers(d, documents_) +
                       "INSERT INTO vihod (date_control, date_priem, id_type_1, id_type, id_source, id_palce, tema, "
                       "descr, id_vhod, IsDo) SELECT " +
                       common + "'Ответ № ' || i, 'Сообщаем, что запрос рассмотрен.', i, " + flag(d, "i % 2") +
                       " FROM n");
    // One and a half assignments per document: for 1,000,000 documents i runs to 1,500,000, and i
    // = 1,000,001 comes round to document 1 again. The first half of the documents thus gets two
    // assignments and the rest one; every third assignment is done.
    for (const auto& [table, key] : {std::pair{"VhodMakers", "id_vhod"}, std::pair{"VihodMakers", "id_vihod"}})
        connection.execute(numbers(d, documents_ / 2 * 3) + "INSERT INTO " + table + " (" + key +
                           ", id_makers, date2, IsDo) SELECT 1 + (i - 1) % " + std::to_string(documents_) +
                           ", 1 + i % 20, '2026-02-02', " + flag(d, "i % 3 = 0") + " FROM n");
}

BenchDatabase::~BenchDatabase() {
    // The module closes its connection before the database is dropped and the folder removed.
    module_.reset();
    if (!serverDatabase_.empty())
        openConnection(std::string(std::getenv("DOCREG_TEST_PG")) + ";Database=postgres")
            ->execute("DROP DATABASE IF EXISTS " + serverDatabase_ + " WITH (FORCE)");
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
}

BenchDatabase& BenchDatabase::sqlite() {
    return sqliteOfSize(kDocuments);
}

BenchDatabase& BenchDatabase::sqliteOfSize(int documents) {
    static std::map<int, std::unique_ptr<BenchDatabase>> bySize;
    // A new size starts as a null entry, and stays null if the constructor throws, so the next
    // call tries again. sqlite() shares the entry for kDocuments.
    std::unique_ptr<BenchDatabase>& made = bySize[documents];
    if (!made)
        made.reset(new BenchDatabase(SqlDialect::Sqlite, documents, TextIndex::With));
    return *made;
}

// Only the exact value 1 counts; unset or any other text means no.
bool BenchDatabase::fourMillionWanted() {
    const char* wanted = std::getenv("DOCREG_BENCH_4M");
    return wanted && std::string(wanted) == "1";
}

BenchDatabase& BenchDatabase::sqliteSecond() {
    static BenchDatabase instance(SqlDialect::Sqlite, kDocuments, TextIndex::With);
    return instance;
}

BenchDatabase& BenchDatabase::sqliteWithoutTextIndex() {
    static BenchDatabase instance(SqlDialect::Sqlite, kDocuments, TextIndex::Without);
    return instance;
}

BenchDatabase& database() {
    return BenchDatabase::sqlite();
}

bool BenchDatabase::serverAtHand() {
    const char* server = std::getenv("DOCREG_TEST_PG");
    // A variable that is set but empty counts as no server.
    return server && *server;
}

BenchDatabase& BenchDatabase::postgres() {
    static BenchDatabase instance(SqlDialect::Postgres, kDocuments, TextIndex::With);
    return instance;
}

BenchDatabase& BenchDatabase::postgresWithoutTextIndex() {
    static BenchDatabase instance(SqlDialect::Postgres, kDocuments, TextIndex::Without);
    return instance;
}

std::unique_ptr<Connection> BenchDatabase::connect() const {
    return openConnection(connectionString_);
}

// The same module is handed out on each call and stays open until the destructor, so changes made
// through it carry over to later users.
TDM& BenchDatabase::module() {
    if (!module_)
        module_ = openModule();
    return *module_;
}

std::unique_ptr<TDM> BenchDatabase::openModule() const {
    auto dm = std::make_unique<TDM>();
    const auto previous = std::filesystem::current_path();
    // The module looks for options.ini in the working folder, which belongs to the whole process.
    // It is switched only while the module opens, and no other thread should be using relative
    // paths meanwhile.
    std::filesystem::current_path(dir_);
    try {
        dm->DataModuleCreate();
    } catch (...) {
        // A failed opening must also put the folder back, or later relative paths would resolve
        // inside the temporary one.
        std::filesystem::current_path(previous);
        throw;
    }
    std::filesystem::current_path(previous);
    return dm;
}

} // namespace docreg
