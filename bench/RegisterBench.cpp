// How the register datasets scale: reading, reopening, filtering, locating and painting a register of a million
// documents, beside a raw sqlite3 read of the same rows.
#include "bench/RegisterBench.h"

#include "bench/BenchDatabase.h"

#include <sqlite3.h>

namespace docreg {
namespace {

/// Baseline: step through the register's columns with the sqlite3 API, touching every value.
void RawSqliteRead(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(BenchDatabase::sqlite().file().c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT number, date_control, date_priem, id_type_1, id_type, id_source, id_palce, "
                               "tema, descr, on_vihod, IsDo FROM vhod ORDER BY number",
                               -1, &stmt, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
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

Dataset& incoming() {
    return BenchDatabase::sqlite().module().ADOTableVhod;
}

/// The register read whole, as every reopen did before the change log and still does without one.
void RegisterWholeRead(benchmark::State& state) {
    Dataset& vhod = incoming();
    ChangeFeed* feed = BenchDatabase::sqlite().module().ADOConnection1.changeLog();
    vhod.setChangeFeed(nullptr);
    for (auto _ : state) {
        vhod.close();
        vhod.open();
    }
    vhod.setChangeFeed(feed);
    vhod.close();
    vhod.open();
    state.SetItemsProcessed(state.iterations() * kDocuments);
}

/// The close and open that follow every save, when no other row changed.
void RegisterReopen(benchmark::State& state) {
    Dataset& vhod = incoming();
    for (auto _ : state) {
        vhod.close();
        vhod.open();
    }
}

void NotDoneFilterToggle(benchmark::State& state) {
    Dataset& vhod = incoming();
    for (auto _ : state) {
        vhod.setFilterText("[IsDO] = false");
        vhod.setFilterText("");
    }
}

void LocateByNumber(benchmark::State& state) {
    Dataset& vhod = incoming();
    int64_t number = 1;
    for (auto _ : state) {
        number = (number * 7919) % kDocuments + 1;
        benchmark::DoNotOptimize(vhod.locate("number", std::to_string(number)));
    }
}

/// One screenful of the documents grid: 40 rows of every column, lookups included.
void PaintScreenful(benchmark::State& state) {
    Dataset& vhod = incoming();
    int top = kDocuments / 2;
    for (auto _ : state) {
        for (int row = top; row < top + 40; ++row)
            for (int field = 0; field < vhod.fieldCount(); ++field)
                benchmark::DoNotOptimize(vhod.displayValue(row, field));
        top = (top + 997) % (kDocuments - 40);
    }
}

} // namespace

void registerRegisterBenchmarks() {
    benchmark::RegisterBenchmark("RawSqliteRead", RawSqliteRead)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark("RegisterWholeRead", RegisterWholeRead)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    benchmark::RegisterBenchmark("RegisterReopen", RegisterReopen)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("NotDoneFilterToggle", NotDoneFilterToggle)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LocateByNumber", LocateByNumber)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PaintScreenful", PaintScreenful)->Unit(benchmark::kMicrosecond);
}

} // namespace docreg
