// docreg-db backup's work on the register benchmarks' database: the online copy in steps into memory, the file
// written and synced, and the copy checked (integrity, every register's rows against its kept count).
#include "bench/BenchDatabase.h"
#include "db/SqliteBackup.h"
#include "db/SqliteConnection.h"
#include "store/CopyCheck.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace docreg {
namespace {

void BackupAtMillion(benchmark::State& state) {
    std::filesystem::path copy = database().dir() / "backup.db";
    for (auto _ : state) {
        std::filesystem::remove(copy);
        backupSqliteFile(database().file(), copy);
        SqliteConnection checked(copy);
        benchmark::DoNotOptimize(checkCopy(checked, copy.string()));
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(copy)) / 1e6;
    std::filesystem::remove(copy);
}

BENCHMARK(BackupAtMillion)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace docreg
