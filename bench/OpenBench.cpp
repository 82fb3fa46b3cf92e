// The start of a desk on a million documents: the data module's open with the first screen against a raw read of
// the register and against a lazy Qt model on the same file; the number drop-down; the way to the last
// document; and the peak memory of an open against the raw rows held in structs.
#include "bench/OpenBench.h"

#include "bench/BenchDatabase.h"
#include "dataset/LookupChoices.h"
#include "db/ConnectionString.h"
#include "db/PostgresParameters.h"
#include "ui/LookupComboBox.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QAbstractItemView>
#include <QSqlDatabase>
#include <QSqlTableModel>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace docreg {
namespace {

/// The rows of the documents grid's first screen (409 pixels of rows about 18 high), every field read.
constexpr int kScreenRows = 25;

/// What the grid reads to paint rows [first, first + kScreenRows) of a register.
size_t readScreen(Dataset& dataset, int first) {
    size_t values = 0;
    for (int row = first; row < first + kScreenRows && row < dataset.displayRowCount(); ++row)
        for (int field = 0; field < dataset.fieldCount(); ++field)
            values += dataset.displayValue(row, field).isNull() ? 0 : 1;
    return values;
}

/// From nothing to the first screen: the data module's open (nine datasets, both registers of a million) and the
/// first screen of the incoming register.
void OpenToFirstScreen(benchmark::State& state, BenchDatabase& (*database)()) {
    BenchDatabase& db = database();
    for (auto _ : state) {
        auto dm = db.openModule();
        benchmark::DoNotOptimize(readScreen(dm->ADOTableVhod, 0));
        state.PauseTiming();
        dm.reset();
        state.ResumeTiming();
    }
}

/// Baseline: what a Qt developer writes first, QSqlTableModel with its default fetch of 256 rows at a time, on
/// the same file: a connection, a model per register, and the first screen of the incoming one.
void LazyQtModel(benchmark::State& state) {
    const QString name = QStringLiteral("LazyQtModel");
    for (auto _ : state) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QString::fromStdString(BenchDatabase::sqlite().file().string()));
            if (!db.open())
                throw std::runtime_error("Qt's SQLite driver cannot open the benchmark's file");
            QSqlTableModel incoming(nullptr, db);
            incoming.setTable(QStringLiteral("vhod"));
            incoming.select();
            QSqlTableModel outgoing(nullptr, db);
            outgoing.setTable(QStringLiteral("vihod"));
            outgoing.select();
            size_t values = 0;
            for (int row = 0; row < kScreenRows; ++row)
                for (int column = 0; column < incoming.columnCount(); ++column)
                    values += incoming.data(incoming.index(row, column)).isNull() ? 0 : 1;
            benchmark::DoNotOptimize(values);
            state.PauseTiming();
        }
        QSqlDatabase::removeDatabase(name);
        state.ResumeTiming();
    }
}

/// Baseline on the server: libpq reads the incoming register whole, every value touched.
void RawLibpqRead(benchmark::State& state) {
    std::vector<const char*> keywords, values;
    auto parameters = libpqParameters(ConnectionString::parse(BenchDatabase::postgres().connectionString()));
    for (const auto& [keyword, value] : parameters) {
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    std::unique_ptr<PGconn, decltype(&PQfinish)> raw(PQconnectdbParams(keywords.data(), values.data(), 0), &PQfinish);
    if (PQstatus(raw.get()) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(raw.get()));
    for (auto _ : state) {
        PGresult* result =
            PQexec(raw.get(), "SELECT number, date_control, date_priem, id_type_1, id_type, id_source, id_palce, "
                              "tema, descr, on_vihod, IsDo FROM vhod ORDER BY number");
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            state.SkipWithError(PQresultErrorMessage(result));
            PQclear(result);
            break;
        }
        size_t bytes = 0;
        int rows = PQntuples(result);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < 11; ++column)
                bytes += static_cast<size_t>(PQgetlength(result, row, column));
        PQclear(result);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}

/// Ctrl+End after the start: the incoming register's last row current and its screen read, the rows the open left
/// for later read on the way.
void ScrollToEnd(benchmark::State& state, BenchDatabase& (*database)()) {
    BenchDatabase& db = database();
    for (auto _ : state) {
        state.PauseTiming();
        auto dm = db.openModule();
        state.ResumeTiming();
        Dataset& vhod = dm->ADOTableVhod;
        vhod.last();
        benchmark::DoNotOptimize(readScreen(vhod, vhod.displayRowCount() - kScreenRows));
        state.PauseTiming();
        dm.reset();
        state.ResumeTiming();
    }
}

/// The outgoing register's "На входящее" drop-down after the start: its editor made, its list of every incoming
/// number (a million, or the registers' size of the database) opened and painted.
void LookupList(benchmark::State& state, int documents) {
    BenchDatabase& db = BenchDatabase::sqliteOfSize(documents);
    bool everyDocument = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto dm = db.openModule();
        Dataset& vihod = dm->ADOTableVihod;
        int field = vihod.fieldByName("Number2_isx").index();
        state.ResumeTiming();
        {
            LookupComboBox combo;
            combo.setChoices(LookupChoices(vihod, field), vihod.fieldDef(field));
            combo.selectKey(vihod.fieldByName("id_vhod").value());
            combo.resize(64, 20);
            combo.showPopup();
            benchmark::DoNotOptimize(combo.view()->grab());
            // The window benchmarks add documents to the register.
            everyDocument = everyDocument && combo.count() == dm->ADOTableVhod.recordCount();
            combo.hidePopup();
            state.PauseTiming();
        }
        dm.reset();
        state.ResumeTiming();
    }
    if (!everyDocument)
        state.SkipWithError("the list does not offer every incoming document");
}

int64_t peakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return 0;
}

/// One incoming or outgoing document as a program that reads everything at its start holds it.
struct DocumentRow {
    int64_t number, idType1, idType, idSource, idPalce, link;
    bool isDo, linkIsNull;
    std::string dateControl, datePriem, tema, descr, onVihod;
};

void readRawStructs(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw std::runtime_error(file.string() + ": " + sqlite3_errmsg(db));
    std::vector<DocumentRow> registers[2];
    const char* statements[] = {"SELECT number, date_control, date_priem, id_type_1, id_type, id_source, id_palce, "
                                "tema, descr, on_vihod, IsDo FROM vhod ORDER BY number",
                                "SELECT number, date_control, date_priem, id_type_1, id_type, id_source, id_palce, "
                                "tema, descr, id_vhod, IsDo FROM vihod ORDER BY number"};
    auto text = [](sqlite3_stmt* stmt, int column) {
        auto value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return value ? std::string(value) : std::string();
    };
    for (int side = 0; side < 2; ++side) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, statements[side], -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            DocumentRow row;
            row.number = sqlite3_column_int64(stmt, 0);
            row.dateControl = text(stmt, 1);
            row.datePriem = text(stmt, 2);
            row.idType1 = sqlite3_column_int64(stmt, 3);
            row.idType = sqlite3_column_int64(stmt, 4);
            row.idSource = sqlite3_column_int64(stmt, 5);
            row.idPalce = sqlite3_column_int64(stmt, 6);
            row.tema = text(stmt, 7);
            row.descr = text(stmt, 8);
            if (side == 0)
                row.onVihod = text(stmt, 9);
            else
                row.link = sqlite3_column_int64(stmt, 9);
            row.linkIsNull = sqlite3_column_type(stmt, 9) == SQLITE_NULL;
            row.isDo = sqlite3_column_int64(stmt, 10) != 0;
            registers[side].push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
    }
    benchmark::DoNotOptimize(registers);
    sqlite3_close(db);
}

/// Runs the program's own binary with `--measure-peak=what:folder` and reads the peak it prints.
double childPeakMegabytes(const std::string& what, const std::filesystem::path& folder) {
    std::string command = "/proc/" + std::to_string(getpid()) + "/exe --measure-peak=" + what + ":" + folder.string();
    std::unique_ptr<FILE, decltype(&pclose)> child(popen(command.c_str(), "r"), &pclose);
    if (!child)
        throw std::runtime_error("cannot start " + command);
    long long kb = 0;
    if (std::fscanf(child.get(), "%lld", &kb) != 1)
        throw std::runtime_error(command + " printed no peak");
    return static_cast<double>(kb) / 1024;
}

/// The peak resident memory of a process that opens the data module and reads the first screen, beside one that
/// holds both registers' rows in structs and one that only starts; each a process of its own.
void PeakMemory(benchmark::State& state, const char* what) {
    double megabytes = 0;
    for (auto _ : state)
        megabytes = childPeakMegabytes(what, BenchDatabase::sqlite().dir());
    state.counters["peak_MB"] = megabytes;
}

} // namespace

bool runPeakMeasurement(const std::string& argument) {
    const std::string flag = "--measure-peak=";
    if (argument.rfind(flag, 0) != 0)
        return false;
    std::string what = argument.substr(flag.size(), argument.find(':') - flag.size());
    std::filesystem::path folder = argument.substr(argument.find(':') + 1);
    if (what == "open" || what == "open-all-read") {
        std::filesystem::current_path(folder);
        TDM dm;
        dm.DataModuleCreate();
        benchmark::DoNotOptimize(readScreen(dm.ADOTableVhod, 0));
        if (what == "open-all-read") {
            dm.ADOTableVhod.readAllRows();
            dm.ADOTableVihod.readAllRows();
        }
        std::printf("%lld\n", static_cast<long long>(peakResidentKb()));
    } else if (what == "raw-structs") {
        readRawStructs(folder / "docs.mdb");
        std::printf("%lld\n", static_cast<long long>(peakResidentKb()));
    } else {
        std::printf("%lld\n", static_cast<long long>(peakResidentKb()));
    }
    return true;
}

void registerOpenBenchmarks(const std::string& engine, BenchDatabase& (*database)()) {
    std::string suffix = "/" + engine;
    benchmark::RegisterBenchmark(("OpenToFirstScreen" + suffix).c_str(), OpenToFirstScreen, database)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ScrollToEnd" + suffix).c_str(), ScrollToEnd, database)
        ->Unit(benchmark::kMillisecond);
    if (engine == "PostgreSQL") {
        benchmark::RegisterBenchmark("RawLibpqRead", RawLibpqRead)->Unit(benchmark::kMillisecond)->MinTime(0.5);
        return;
    }
    benchmark::RegisterBenchmark("LazyQtModel", LazyQtModel)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LookupListAtMillion", LookupList, kDocuments)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LookupListAt100k", LookupList, 100'000)->Unit(benchmark::kMillisecond);
    if (BenchDatabase::fourMillionWanted())
        benchmark::RegisterBenchmark("LookupListAt4M", LookupList, 4'000'000)->Unit(benchmark::kMillisecond);
    for (const char* what : {"open", "open-all-read", "raw-structs", "process"})
        benchmark::RegisterBenchmark((std::string("PeakMemory/") + what).c_str(), PeakMemory, what)
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
}

} // namespace docreg
