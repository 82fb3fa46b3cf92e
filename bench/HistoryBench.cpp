// Reading one document's history of a thousand changes, with its assignments' and the renames of its reference
// entries, into the report the card's tab shows.
#include "bench/HistoryBench.h"

#include "reports/HistoryReport.h"

#include <benchmark/benchmark.h>

#include <set>

namespace docreg {
namespace {

constexpr int64_t kDocument = 4242;
constexpr int kChanges = 1000;

/// A thousand changes of one document, made once per database: its subject, control date and sender in turn.
void changeDocument(BenchDatabase& database) {
    static std::set<BenchDatabase*> changed;
    if (!changed.insert(&database).second)
        return;
    auto connection = database.connect();
    connection->beginTransaction();
    for (int i = 0; i < kChanges; ++i) {
        Value key = Value::integer(kDocument);
        switch (i % 3) {
        case 0:
            connection->execute("UPDATE vhod SET tema = ? WHERE number = ?",
                                {Value::text("Правка " + std::to_string(i)), key});
            break;
        case 1:
            connection->execute("UPDATE vhod SET date_control = ? WHERE number = ?",
                                {Value::text("2026-0" + std::to_string(1 + i % 9) + "-15"), key});
            break;
        default:
            connection->execute("UPDATE vhod SET id_source = ? WHERE number = ?", {Value::integer(1 + i % 5), key});
        }
    }
    connection->commit();
}

void DocumentHistoryRead(benchmark::State& state, BenchDatabase& (*database)()) {
    changeDocument(database());
    Connection& connection = *database().module().ADOConnection1.connection();
    for (auto _ : state) {
        ReportTable table = readAll(documentHistoryReport(connection, "vhod", kDocument, DateFormat::russian()));
        if (table.rows.size() < size_t(kChanges))
            state.SkipWithError("the history holds fewer entries than changes were made");
        benchmark::DoNotOptimize(table);
    }
}

} // namespace

void registerHistoryBenchmarks(const std::string& engine, BenchDatabase& (*database)()) {
    benchmark::RegisterBenchmark(("DocumentHistoryRead/" + engine).c_str(), DocumentHistoryRead, database)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
}

} // namespace docreg
