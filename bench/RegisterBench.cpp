// How the register datasets scale: reopening, filtering, locating and painting a register of a million
// documents, each against a raw sqlite3 read of the same rows as the baseline of the same run.
#include "bench/BenchDatabase.h"
#include "store/Unit3.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>

namespace docreg {
namespace {

/// The data module opened on the benchmark database.
TDM& module() {
    static std::unique_ptr<TDM> dm = [] {
        auto created = std::make_unique<TDM>();
        auto previous = std::filesystem::current_path();
        std::filesystem::current_path(database().dir());
        created->DataModuleCreate();
        std::filesystem::current_path(previous);
        return created;
    }();
    return *dm;
}

/// Baseline: step through the register's columns with the sqlite3 API, touching every value.
void RawSqliteRead(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(database().file().c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT number, date_control, date_priem, id_type_1, id_type, id_source, id_palce, tema, "
                           "descr, on_vihod, IsDo FROM vhod ORDER BY number",
                           -1, &stmt, nullptr);
        size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int column = 0; column < 11; ++column) {
                if (sqlite3_column_type(stmt, column) == SQLITE_INTEGER)
                    bytes += static_cast<size_t>(sqlite3_column_int64(stmt, column));
                else
                    bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, column));
            }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kDocuments);
}

/// What every save of a document costs: the register is closed and opened again.
void RegisterReopen(benchmark::State& state) {
    Dataset& vhod = module().ADOTableVhod;
    for (auto _ : state) {
        vhod.close();
        vhod.open();
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}

void NotDoneFilterToggle(benchmark::State& state) {
    Dataset& vhod = module().ADOTableVhod;
    for (auto _ : state) {
        vhod.setFilterText("[IsDO] = false");
        vhod.setFilterText("");
    }
}

void LocateByNumber(benchmark::State& state) {
    Dataset& vhod = module().ADOTableVhod;
    int64_t number = 1;
    for (auto _ : state) {
        number = (number * 7919) % kDocuments + 1;
        benchmark::DoNotOptimize(vhod.locate("number", std::to_string(number)));
    }
}

/// One screenful of the documents grid: 40 rows of every column, lookups included.
void PaintScreenful(benchmark::State& state) {
    Dataset& vhod = module().ADOTableVhod;
    int top = kDocuments / 2;
    for (auto _ : state) {
        for (int row = top; row < top + 40; ++row)
            for (int field = 0; field < vhod.fieldCount(); ++field)
                benchmark::DoNotOptimize(vhod.displayValue(row, field));
        top = (top + 997) % (kDocuments - 40);
    }
}

BENCHMARK(RawSqliteRead)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(RegisterReopen)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(NotDoneFilterToggle)->Unit(benchmark::kMillisecond);
BENCHMARK(LocateByNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(PaintScreenful)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace docreg

BENCHMARK_MAIN();
