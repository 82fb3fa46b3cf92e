// How fast docreg-db copy moves a register of 1,000,000 documents and 3,000,000 assignments from SQLite to
// PostgreSQL, against PostgreSQL's own COPY FROM of the same rows in the same run. Needs a server:
//
//     tools/with-test-postgres.sh build/bench/docreg-copy-bench
#include "bench/BenchDatabase.h"
#include "db/ConnectionString.h"
#include "db/PostgresConnection.h"
#include "db/PostgresParameters.h"
#include "db/SqliteConnection.h"
#include "store/Schema.h"
#include "store/SchemaDdl.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace docreg {
namespace {

constexpr int kAssignmentsPerDocument = 3;
constexpr int kSenders = 200;
constexpr int kExecutors = 40;

std::string serverConnectionString() {
    const char* server = std::getenv("DOCREG_TEST_PG");
    if (!server || !*server)
        throw std::runtime_error("DOCREG_TEST_PG names no server: run this through tools/with-test-postgres.sh");
    return server;
}

std::string dateOf(int day) {
    static const char* months[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"};
    return std::to_string(2015 + day / 336) + "-" + months[day / 28 % 12] + "-" + (day % 28 < 9 ? "0" : "") +
           std::to_string(day % 28 + 1);
}

/// The source's rows: the reference lists, the documents and their assignments.
void fillSource(Connection& connection) {
    auto names = [&](const char* table, const char* column, int count, const std::string& prefix) {
        auto bulk = connection.bulkInsert(table, {column});
        for (int i = 1; i <= count; ++i)
            bulk->addRow({Value::text(prefix + std::to_string(i))});
        bulk->finish();
    };
    names("nosit", "name", 5, "Носитель ");
    names("type_doc", "name", 8, "Тип документа ");
    names("source", "name", kSenders, "ООО «Отправитель № ");
    names("place", "name", 6, "Место хранения ");
    names("makers", "FIO", kExecutors, "Исполнитель И. О. ");
    auto documents = connection.bulkInsert("vhod", {"number", "date_control", "date_priem", "id_type_1", "id_type",
                                                    "id_source", "id_palce", "tema", "descr", "on_vihod", "IsDo"});
    auto assignments =
        connection.bulkInsert("VhodMakers", {"number", "id_vhod", "id_makers", "date2", "IsDo", "date_done"});
    int64_t assignment = 0;
    for (int i = 1; i <= kDocuments; ++i) {
        bool done = i % 3 == 0;
        int day = i % 3000;
        documents->addRow({Value::integer(i), Value::text(dateOf(day + 20)), Value::text(dateOf(day)),
                           Value::integer(1 + i % 5), Value::integer(1 + i % 8), Value::integer(1 + i % kSenders),
                           Value::integer(1 + i % 6), Value::text("Запрос сведений № " + std::to_string(i)),
                           Value::text("Просим рассмотреть и дать ответ в установленный срок."),
                           i % 4 == 1 ? Value::text("Исх. № " + std::to_string(i / 4)) : Value(),
                           Value::integer(done ? 1 : 0)});
        for (int a = 0; a < kAssignmentsPerDocument; ++a) {
            bool assignmentDone = done || a > 0;
            assignments->addRow({Value::integer(++assignment), Value::integer(i),
                                 Value::integer(1 + (i + a) % kExecutors), Value::text(dateOf(day + 1 + a)),
                                 Value::integer(assignmentDone ? 1 : 0),
                                 assignmentDone ? Value::text(dateOf(day + 5) + " 10:30:00") : Value()});
        }
    }
    documents->finish();
    assignments->finish();
}

BenchDatabase& source() {
    static BenchDatabase instance(fillSource);
    return instance;
}

/// An empty database on the test server for one measurement, dropped again with this object.
class ServerDatabase {
public:
    ServerDatabase() {
        static int counter = 0;
        name_ = "docreg_copy_bench_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        maintenance().execute("CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8'");
    }
    ~ServerDatabase() { maintenance().execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }
    std::string connectionString() const { return serverConnectionString() + ";Database=" + name_; }

private:
    static PostgresConnection& maintenance() {
        static PostgresConnection connection(ConnectionString::parse(serverConnectionString() + ";Database=postgres"));
        return connection;
    }
    std::string name_;
};

/// The source's rows of one table in COPY's text format, read once.
struct CopyData {
    std::string table;
    std::string columns;
    std::string text;
};

std::vector<CopyData> copyData() {
    std::vector<CopyData> data;
    SqliteConnection connection(source().file());
    for (const TableDef& table : documentSchema()) {
        CopyData& copy = data.emplace_back(CopyData{table.name, {}, {}});
        for (const ColumnDef& column : table.columns)
            copy.columns += (copy.columns.empty() ? "" : ", ") + column.name;
        auto rows = connection.query("SELECT " + copy.columns + " FROM " + table.name);
        int columns = static_cast<int>(table.columns.size());
        while (rows->next()) {
            for (int c = 0; c < columns; ++c) {
                if (c)
                    copy.text += '\t';
                if (rows->isNull(c))
                    copy.text += "\\N";
                else
                    copy.text += rows->textAt(c); // the generated rows hold no tab, line break or backslash
            }
            copy.text += '\n';
        }
    }
    return data;
}

[[noreturn]] void failOn(PGconn* connection, const std::string& what) {
    throw std::runtime_error(what + ": " + PQerrorMessage(connection));
}

PGconn* connect(const std::string& connectionString) {
    std::vector<const char*> keywords, values;
    auto parameters = libpqParameters(ConnectionString::parse(connectionString));
    for (const auto& [keyword, value] : parameters) {
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* connection = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (PQstatus(connection) != CONNECTION_OK)
        failOn(connection, "connect");
    return connection;
}

void run(PGconn* connection, const std::string& sql, ExecStatusType expected) {
    PGresult* result = PQexec(connection, sql.c_str());
    bool ok = PQresultStatus(result) == expected;
    PQclear(result);
    if (!ok)
        failOn(connection, sql);
}

/// The baseline: the same rows, ready in COPY's text format in memory, sent with COPY FROM STDIN into the
/// program's tables made with their primary keys only (no other index, no trigger), in one transaction. Only the
/// COPY and its commit are timed.
double secondsOfCopyFrom() {
    static const std::vector<CopyData> data = copyData();
    ServerDatabase database;
    PostgresConnection tables(ConnectionString::parse(database.connectionString()));
    for (const std::string& statement : schemaStatements(SqlDialect::Postgres, documentSchema()).tables)
        tables.execute(statement);
    PGconn* connection = connect(database.connectionString());
    auto start = std::chrono::steady_clock::now();
    run(connection, "BEGIN", PGRES_COMMAND_OK);
    for (const CopyData& copy : data) {
        run(connection, "COPY " + copy.table + " (" + copy.columns + ") FROM STDIN", PGRES_COPY_IN);
        constexpr size_t chunk = 256 * 1024;
        for (size_t at = 0; at < copy.text.size(); at += chunk)
            if (PQputCopyData(connection, copy.text.data() + at,
                              static_cast<int>(std::min(chunk, copy.text.size() - at))) != 1)
                failOn(connection, "COPY " + copy.table);
        if (PQputCopyEnd(connection, nullptr) != 1)
            failOn(connection, "COPY " + copy.table);
        PGresult* result = PQgetResult(connection);
        bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        while ((result = PQgetResult(connection)))
            PQclear(result);
        if (!ok)
            failOn(connection, "COPY " + copy.table);
    }
    run(connection, "COMMIT", PGRES_COMMAND_OK);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PQfinish(connection);
    return seconds;
}

/// Runs docreg-db with its output to /dev/null; true when it succeeded.
bool runTool(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// The whole command as a user runs it: it opens both databases, makes the schema, reads every row from SQLite
/// and loads it, builds the indexes, triggers and change log, moves the counters on and counts every table again.
double secondsOfDocregDbCopy() {
    ServerDatabase database;
    auto start = std::chrono::steady_clock::now();
    if (!runTool({DOCREG_DB_TOOL, "copy", source().file().string(), database.connectionString()}))
        throw std::runtime_error("docreg-db copy failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Each repetition measures both, one right after the other (in turns, which first), so that both meet the same
/// load on the machine; the time is docreg-db copy's, COPY_FROM_s the baseline's, x_COPY_FROM their ratio.
void DocregDbCopyAgainstCopyFrom(benchmark::State& state) {
    static int round = 0;
    for (auto _ : state) {
        double baseline = 0;
        double copy = 0;
        if (round++ % 2 == 0) {
            baseline = secondsOfCopyFrom();
            copy = secondsOfDocregDbCopy();
        } else {
            copy = secondsOfDocregDbCopy();
            baseline = secondsOfCopyFrom();
        }
        state.SetIterationTime(copy);
        state.counters["COPY_FROM_s"] = baseline;
        state.counters["x_COPY_FROM"] = copy / baseline;
    }
    state.SetItemsProcessed(state.iterations() * kDocuments * (1 + kAssignmentsPerDocument));
}

BENCHMARK(DocregDbCopyAgainstCopyFrom)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);
} // namespace
} // namespace docreg

BENCHMARK_MAIN();
