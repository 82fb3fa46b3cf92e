// How the reports scale: the overdue report and the executors' load over an office's million documents, and the
// export of a register of a million documents to XLSX and CSV with the memory it takes, each against the raw
// sqlite3 read of the register benchmarks in the same run.
#include "bench/BenchDatabase.h"
#include "db/SqliteConnection.h"
#include "reports/ExecutorLoadReport.h"
#include "reports/OverdueReport.h"
#include "reports/RegisterExport.h"
#include "sheets/CsvWriter.h"
#include "sheets/XlsxWriter.h"
#include "workflow/Clock.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace docreg {
namespace {

constexpr int kIncoming = 700'000;
constexpr int kOutgoing = 300'000;
constexpr int kExecutors = 40;
constexpr int kYears = 10;
constexpr int kDaysOfRecords = kYears * 365;
constexpr int kControlDays = 20;
// The newest documents are still being worked on; a few old ones were never finished.
constexpr double kOpenNewest = 0.02;
constexpr int kOpenStraggler = 500;

/// One register of an office's ten years: received evenly over the years up to ten days ago, each due 20 days
/// after it came, one or two executors each; done, but for the newest 2% and one in 500 of the older ones.
void fillRegister(Connection& connection, bool incoming, int documents, const DateTime& today) {
    auto rows = connection.bulkInsert(incoming ? "vhod" : "vihod",
                                      {"number", "date_control", "date_priem", "id_type_1", "id_type", "id_source",
                                       "id_palce", "tema", "descr", "IsDo"});
    int64_t first = today.dayNumber() - kDaysOfRecords - kControlDays / 2;
    for (int i = 0; i < documents; ++i) {
        int64_t received = first + static_cast<int64_t>(i) * kDaysOfRecords / documents;
        bool open = i >= documents * (1 - kOpenNewest) || i % kOpenStraggler == 0;
        rows->addRow({Value::integer(i + 1), Value::text(DateTime::fromDayNumber(received + kControlDays).toIsoDate()),
                      Value::text(DateTime::fromDayNumber(received).toIsoDate()), Value::integer(1 + i % 3),
                      Value::integer(1 + i % 8), Value::integer(1 + i % 200), Value::integer(1 + i % 5),
                      Value::text("Запрос сведений № " + std::to_string(i)),
                      Value::text("Просим рассмотреть и дать ответ в установленный срок."), Value::integer(!open)});
    }
    rows->finish();
    auto given = connection.bulkInsert(incoming ? "VhodMakers" : "VihodMakers",
                                       {incoming ? "id_vhod" : "id_vihod", "id_makers", "date2", "IsDo", "date_done"});
    for (int i = 0; i < documents; ++i) {
        int64_t received = first + static_cast<int64_t>(i) * kDaysOfRecords / documents;
        bool open = i >= documents * (1 - kOpenNewest) || i % kOpenStraggler == 0;
        for (int a = 0; a < 1 + i % 2; ++a) {
            bool done = !open || a > 0;
            given->addRow({Value::integer(i + 1), Value::integer(1 + (i + a * 7) % kExecutors),
                           Value::text(DateTime::fromDayNumber(received + 1).toIsoDate()), Value::integer(done),
                           done ? Value::text(DateTime::fromDayNumber(received + 10).toIsoDate()) : Value()});
        }
    }
    given->finish();
}

BenchDatabase& officeDatabase() {
    static BenchDatabase instance([](Connection& connection) {
        DateTime today = systemClock().today();
        for (int i = 1; i <= 200; ++i)
            connection.execute("INSERT INTO source (name) VALUES (?)",
                               {Value::text("Отправитель № " + std::to_string(i))});
        for (int i = 1; i <= kExecutors; ++i)
            connection.execute("INSERT INTO makers (FIO) VALUES (?)",
                               {Value::text("Исполнитель № " + std::to_string(i))});
        fillRegister(connection, true, kIncoming, today);
        fillRegister(connection, false, kOutgoing, today);
    });
    return instance;
}

/// The process's resident memory now and at its peak, in bytes, from /proc/self/status.
int64_t residentBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::string(field).size())) * 1024;
    return 0;
}

/// Starts the peak over from the memory in use now, so that the peak seen next is the benchmark's own; false
/// where the system does not let it.
bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

void OverdueReportAtMillion(benchmark::State& state) {
    SqliteConnection connection(officeDatabase().file());
    DateTime today = systemClock().today();
    int64_t rows = 0;
    for (auto _ : state) {
        Report report = overdueReport(connection, today);
        std::vector<Value> row;
        rows = 0;
        while (report.rows->next(row))
            ++rows;
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * (kIncoming + kOutgoing));
}

void LoadReportAtMillion(benchmark::State& state) {
    SqliteConnection connection(officeDatabase().file());
    DateTime today = systemClock().today();
    for (auto _ : state)
        benchmark::DoNotOptimize(readAll(executorLoadReport(connection, today, ReportPeriod::monthOf(today))));
    state.SetItemsProcessed(state.iterations() * (kIncoming + kOutgoing));
}

/// The incoming register of the register benchmarks (the baseline's rows) into a file, with the memory it took.
void exportRegister(benchmark::State& state, bool xlsx) {
    SqliteConnection connection(database().file());
    std::filesystem::path file = database().dir() / (xlsx ? "export.xlsx" : "export.csv");
    bool peakReset = resetPeakResident();
    int64_t before = residentBytes("VmHWM:");
    int64_t rows = 0;
    for (auto _ : state) {
        Report report = registerExport(connection, RegisterSide::incoming(), false);
        rows = xlsx ? writeXlsxFile(report, file) : writeCsvFile(report, file);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    if (peakReset)
        state.counters["peak_RSS_growth_MB"] = static_cast<double>(residentBytes("VmHWM:") - before) / 1e6;
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * rows);
}

void ExportAtMillion(benchmark::State& state) {
    exportRegister(state, true);
}

/// The export's million rows made in memory, so what is left is the workbook writer alone: the floor under
/// ExportAtMillion.
class GeneratedRows final : public ReportRows {
public:
    bool next(std::vector<Value>& row) override {
        if (next_ == kDocuments)
            return false;
        int i = next_++;
        row = {Value::integer(i + 1),
               Value::text("2026-03-01"),
               Value::text("2026-02-01"),
               Value::text("Запрос сведений № " + std::to_string(i)),
               Value::text("Факс"),
               Value(),
               Value::text("Отправитель № " + std::to_string(i % 200)),
               Value(),
               Value()};
        return true;
    }

private:
    int next_ = 0;
};

void XlsxWriterAlone(benchmark::State& state) {
    std::filesystem::path file = database().dir() / "generated.xlsx";
    SqliteConnection connection(database().file());
    std::vector<ReportColumn> columns = registerExport(connection, RegisterSide::incoming(), false).columns;
    for (auto _ : state) {
        Report report{
            .name = "Входящие", .title = "Входящие", .columns = columns, .rows = std::make_unique<GeneratedRows>()};
        benchmark::DoNotOptimize(writeXlsxFile(report, file));
    }
    std::filesystem::remove(file);
    state.SetItemsProcessed(state.iterations() * kDocuments);
}

void ExportCsvAtMillion(benchmark::State& state) {
    exportRegister(state, false);
}

/// The export's rows read into blocks and dropped, as the CSV writer reads them: the floor under ExportCsvAtMillion,
/// whose lines are made and written on threads of their own meanwhile.
void ExportRowsAlone(benchmark::State& state) {
    constexpr size_t kBlockRows = 4096;
    SqliteConnection connection(database().file());
    int64_t rows = 0;
    for (auto _ : state) {
        Report report = registerExport(connection, RegisterSide::incoming(), false);
        RowBlock block;
        rows = 0;
        for (size_t read = kBlockRows; read == kBlockRows;) {
            read = report.rows->nextRows(block, report.columns, kBlockRows);
            rows += static_cast<int64_t>(read);
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(OverdueReportAtMillion)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(LoadReportAtMillion)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ExportAtMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(XlsxWriterAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportCsvAtMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportRowsAlone)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace docreg
