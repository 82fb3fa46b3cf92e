// Working out the ratios of a run and holding them to their targets.
#include "bench/RatioReport.h"

#include <cstdio>
#include <vector>

namespace docreg {
namespace {

/// A figure held to a baseline: at most `limit` times it, or only shown against it when `limit` is 0.
struct Target {
    // The name as registered, with the engine but without the options the library appends, since
    // it is looked up among names `ReportRuns` stores without them.
    std::string benchmark;
    std::string baseline;
    // A fraction of the baseline's time: 0.03 allows 3% of it, 20 allows twenty times it.
    double limit;
    const char* what;
};

// Builds the rows `printRatios` walks, in the order they print. A row asks for nothing to have
// run: a name with no figure in this run just leaves its row out, so a misspelt name shows up only
// as a missing row.
std::vector<Target> targets() {
    std::vector<Target> list = {
        {"RegisterWholeRead", "RawSqliteRead", 0, "the register read at an open (1.21x before the change log)"},
        {"RegisterReopen", "RawSqliteRead", 0, "the reopen after a save when nothing else changed"},
        {"NotDoneFilterToggle", "RawSqliteRead", 0, "the not-done filter on and off (0.04x before)"},
        {"OverdueReportAtMillion", "RawSqliteRead", 0.5, "under half a raw read"},
        {"LoadReportAtMillion", "RawSqliteRead", 0, "each executor's load over this month"},
        {"ExportAtMillion", "RawSqliteRead", 5, "XLSX under 5x a raw read"},
        {"XlsxWriterAlone", "RawSqliteRead", 0, "the workbook writer alone, rows from memory"},
        {"ExportCsvAtMillion", "RawSqliteRead", 1.5, "CSV under 1.5x a raw read"},
        {"ExportRowsAlone", "RawSqliteRead", 0, "the export's rows read alone, the floor under the CSV"},
        {"BackupAtMillion", "RawSqliteRead", 0, "docreg-db backup's copy and check"},
    };
    // The suffix has to be spelled as the engine is when the benchmarks are registered, or the
    // look-up finds nothing.
    for (const char* engine : {"SQLite", "PostgreSQL"}) {
        std::string suffix = std::string("/") + engine;
        for (const char* action : {"SaveAtMillion", "AddAssignmentAtMillion", "MarkDoneAtMillion"}) {
            // `RawSqliteRead` is the yardstick for the PostgreSQL rows here as well, while the
            // next row compares each action with a single UPDATE on its own engine.
            list.push_back({action + suffix, "RawSqliteRead", 0.03, "under 3% of a raw read"});
            list.push_back({action + suffix, "SingleUpdate" + suffix, 20, "under 20x one UPDATE"});
        }
        list.push_back({"RemoteChangeAtMillion" + suffix, "RawSqliteRead", 0.03, "under 3% of a raw read"});
        list.push_back({"RegisterAtMillion" + suffix, "SingleInsert" + suffix, 20, "under 20x one INSERT"});
    }
    // Three actions on two engines give six rows such as "SaveAtMillion/SQLite" against
    // "SaveAtMillion/SQLiteWithoutTextIndex"; the limit of 0 shows them without a verdict.
    for (const char* engine : {"SQLite", "PostgreSQL"})
        for (const char* action : {"SaveAtMillion", "AddAssignmentAtMillion", "MarkDoneAtMillion"})
            list.push_back({std::string(action) + "/" + engine, std::string(action) + "/" + engine + "WithoutTextIndex",
                            0, "with the text index against without it"});
    // The empty suffix gives the plain search and "/rare" its second variant, each compared with
    // the scan of the same variant. "At least 50x faster" is written as a share of the scan's
    // time, 1/50 = 0.02, and 10x as 0.1.
    for (const char* suffix : {"", "/rare"}) {
        list.push_back({std::string("TextSearchAtMillion/SQLite") + suffix,
                        std::string("LikeScanAtMillion/SQLite") + suffix, 0.02, "at least 50x faster than LIKE"});
        list.push_back({std::string("TextSearchAtMillion/PostgreSQL") + suffix,
                        std::string("LikeScanAtMillion/PostgreSQL") + suffix, 0.1, "at least 10x faster than ILIKE"});
    }
    list.push_back({"OpenToFirstScreen/SQLite", "RawSqliteRead", 0.15, "under 15% of a raw read"});
    list.push_back({"OpenToFirstScreen/SQLite", "LazyQtModel", 4, "within 4x Qt's lazy model"});
    // The server's open is held to a whole read through libpq on the same server, not to the
    // SQLite read.
    list.push_back({"OpenToFirstScreen/PostgreSQL", "RawLibpqRead", 0.20, "within 20% of libpq's whole read"});
    list.push_back({"LookupListAtMillion", "RawSqliteRead", 0.10, "under 10% of a raw read"});
    list.push_back({"ScrollToEnd/SQLite", "RawSqliteRead", 0, "Ctrl+End after the start"});
    list.push_back({"ScrollToEnd/PostgreSQL", "RawLibpqRead", 0, "Ctrl+End after the start"});
    // Window benchmarks named without an engine are compared with the SQLite figures; those on the
    // server carry the "/PostgreSQL" suffix.
    list.push_back({"WindowSaveAtMillion", "SingleUpdate/SQLite", 3, "the window's save under 3x one UPDATE"});
    list.push_back({"WindowSaveAtMillion/PostgreSQL", "SingleUpdate/PostgreSQL", 3,
                    "the window's save on the server under 3x one UPDATE"});
    list.push_back({"WindowMarkDoneAtMillion/PostgreSQL", "MarkDoneAtMillion/PostgreSQL", 4,
                    "on the server under 4x its statements alone"});
    list.push_back({"WindowAddAssignmentAtMillion/PostgreSQL", "AddAssignmentAtMillion/PostgreSQL", 4,
                    "on the server under 4x its statements alone"});
    // The two sizes differ 40 times, so a limit of 1.2 fails as soon as the save's cost grows
    // noticeably with the register. If 100k takes 5 ms, 4M has to stay under 6 ms.
    list.push_back({"WindowSaveAt4M", "WindowSaveAt100k", 1.2, "flat: within 1.2x from 100k to 4M"});
    list.push_back({"WindowSaveAtMillion", "WindowSaveAt100k", 0, "from 100k to 1M"});
    list.push_back({"WindowSaveOnFirstScreenAtMillion", "SingleUpdate/SQLite", 0,
                    "a save on the first screen, against one UPDATE"});
    list.push_back({"WindowSaveOnFirstScreenAtMillion", "WindowSaveAtMillion", 0,
                    "a save on the first screen, against one anywhere"});
    list.push_back({"WindowMoveDownAtMillion", "WindowSaveAtMillion", 0, "the Down key, against a save"});
    list.push_back({"WindowMarkDoneAtMillion", "MarkDoneAtMillion/SQLite", 4, "under 4x its statements alone"});
    list.push_back(
        {"WindowAddAssignmentAtMillion", "AddAssignmentAtMillion/SQLite", 4, "under 4x its statements alone"});
    list.push_back({"WindowCtrlEndAtMillion", "RawSqliteRead", 0.02, "under 2% of a raw read"});
    list.push_back({"WindowCtrlEndAt4M", "WindowCtrlEndAt100k", 1.3, "flat: within 1.3x from 100k to 4M"});
    list.push_back({"WindowCtrlEndAtMillion", "WindowCtrlEndAt100k", 0, "from 100k to 1M"});
    list.push_back({"WindowInsertAfterStart", "RawSqliteRead", 0.02, "under 2% of a raw read"});
    list.push_back(
        {"WindowInsertAfterStartAt4M", "WindowInsertAfterStartAt100k", 1.3, "flat: within 1.3x from 100k to 4M"});
    list.push_back({"WindowInsertAfterStart", "WindowInsertAfterStartAt100k", 0, "from 100k to 1M"});
    // `LookupListAt4M` is registered only when the four-million database is wanted; otherwise this
    // row is left out and the one below still prints.
    list.push_back({"LookupListAt4M", "LookupListAt100k", 1.3, "flat: within 1.3x from 100k to 4M"});
    list.push_back({"LookupListAtMillion", "LookupListAt100k", 0, "from 100k to 1M"});
    // Both benchmarks write the same PDF and pause the clock while they delete it, so the ratio
    // leaves the clean-up out.
    for (const char* engine : {"SQLite", "PostgreSQL"})
        list.push_back({std::string("AttachFile/") + engine, std::string("BlobInsert/") + engine, 3,
                        "a 5 MB PDF within 3x one INSERT of its bytes"});
    list.push_back({"SaveAtMillion/SQLite-with-files", "SaveAtMillion/SQLite", 1.05,
                    "within 5% of the save where no document has files"});
    return list;
}

/// A figure held to a baseline by the time it adds, at most `limitSeconds`; without a baseline, the figure itself.
struct DifferenceTarget {
    // An empty `baseline` stands for a base of zero seconds, which turns the limit on the added
    // time into a limit on the whole time.
    std::string benchmark;
    std::string baseline;
    double limitSeconds;
    const char* what;
};

std::vector<DifferenceTarget> differenceTargets() {
    std::vector<DifferenceTarget> list;
    for (const char* engine : {"SQLite", "PostgreSQL"}) {
        std::string suffix = std::string("/") + engine;
        // Limits here are in seconds: 0.0003 is the 0.3 ms of the text, and 0.050 below is 50 ms.
        list.push_back({"SaveAtMillion" + suffix, "SaveAtMillionNoHistory" + suffix, 0.0003,
                        "recording the history adds at most 0.3 ms"});
        list.push_back({"DocumentHistoryRead" + suffix, "", 0.050, "1,000 changes read for the card in under 50 ms"});
    }
    return list;
}

/// A figure and its baseline that one benchmark measured in turns, as two counters of its own (milliseconds, the
/// median of its repetitions): the first at most `limit` times the second.
struct CounterTarget {
    std::string benchmark;
    // Both counters have to be in the same unit for the ratio, and in milliseconds for the printed
    // time.
    std::string counter;
    std::string baselineCounter;
    // Only printed in the baseline column; no look-up uses it.
    std::string baselineName;
    double limit;
    const char* what;
};

std::vector<CounterTarget> counterTargets() {
    std::vector<CounterTarget> list;
    for (const char* engine : {"SQLite", "PostgreSQL"})
        list.push_back({std::string("RegisterAgainstInsert/") + engine, "register_median_ms", "insert_median_ms",
                        "its INSERTs in turn", 20, "under 20x one INSERT, taken in turns"});
    return list;
}

/// A peak of memory held to another: at most `limit` times it, or only shown when `limit` is 0.
struct MemoryTarget {
    // Looked up in `peaks_`, so it names a benchmark that sets the `peak_MB` counter.
    std::string measure;
    std::string baseline;
    double limit;
    const char* what;
};

const std::vector<MemoryTarget>& memoryTargets() {
    static const std::vector<MemoryTarget> list = {
        {"PeakMemory/open", "PeakMemory/raw-structs", 0.25, "an open under 25% of the raw structs"},
        {"PeakMemory/open-all-read", "PeakMemory/raw-structs", 0, "once every row's number and done mark is read"},
        {"PeakMemory/process", "PeakMemory/raw-structs", 0, "the process alone, with its libraries"},
    };
    return list;
}

std::string readable(double seconds) {
    char text[32];
    if (seconds >= 1)
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    return text;
}

} // namespace

// Collects the figures `printRatios` needs while the library hands over finished runs. Figures of
// the same kind and name overwrite each other, so the last one reported stays.
void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // A run ended by `SkipWithError` leaves no figure, which drops its rows instead of judging
        // a broken measurement. The check on iterations also protects the division below.
        if (run.error_occurred || run.iterations <= 0)
            continue;
        // `function_name` leaves out the options the full name carries: "PeakMemory/open" stays so
        // although it is registered with its own iterations and repetitions.
        const std::string& name = run.run_name.function_name;
        double perIteration = run.real_accumulated_time / static_cast<double>(run.iterations);
        // The median of the repetitions where there are some, else the one run's mean.
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            medians_[name] = perIteration;
        else if (run.run_type == Run::RT_Iteration)
            seconds_[name] = perIteration;
        // Counters are kept from the median alone, so a `CounterTarget` prints only for a
        // benchmark run with repetitions.
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            for (const auto& [counter, value] : run.counters)
                medianCounters_[name][counter] = value.value;
        // Means and deviations stop here; a standard deviation of the peaks would otherwise
        // overwrite the peak itself. Single runs and the median go on, and the median, reported
        // after the repetitions, is what remains.
        if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median")
            continue;
        if (auto peak = run.counters.find("peak_MB"); peak != run.counters.end())
            peaks_[name] = peak->second.value;
        // Turned from milliseconds into seconds to be compared with `limitSeconds`: 0.25 becomes
        // 0.00025.
        if (auto cost = run.counters.find("cost_ms"); cost != run.counters.end())
            costs_[name] = cost->second.value / 1000;
    }
    // The base class still prints its usual table, including the runs skipped above.
    ConsoleReporter::ReportRuns(runs);
}

// Prefers the median whatever order the figures came in, and gives nothing for a benchmark that
// did not run or failed.
std::optional<double> RatioReporter::seconds(const std::string& name) const {
    if (auto median = medians_.find(name); median != medians_.end())
        return median->second;
    auto it = seconds_.find(name);
    return it == seconds_.end() ? std::nullopt : std::optional<double>(it->second);
}

// Call it after the benchmarks have run, as it reads only what `ReportRuns` has stored.
void RatioReporter::printRatios(std::ostream& out) const {
    out << "\nRatios of medians, each against a baseline of this run:\n";
    // One buffer serves each row in turn; `snprintf` keeps to its size. The widths pad but don't
    // cut, so a name over 34 characters pushes its row to the right.
    char line[256];
    std::snprintf(line, sizeof line, "%-34s %10s  %-22s %9s  %s\n", "Benchmark", "Time", "Baseline", "Ratio", "Target");
    out << line;
    for (const Target& target : targets()) {
        auto time = seconds(target.benchmark);
        auto base = seconds(target.baseline);
        // Happens when a filter left out either side, its engine was not run, or it ended with an
        // error.
        if (!time || !base)
            continue;
        double ratio = *time / *base;
        std::string verdict = target.what;
        // The comparison is strict, so a ratio equal to the limit is missed. A save of 1.2 ms
        // against a raw read of 0.6 s gives 0.002, which meets 0.03.
        if (target.limit > 0)
            verdict += ratio < target.limit ? ": met" : ": MISSED";
        std::snprintf(line, sizeof line, "%-34s %10s  %-22s %8.4fx  %s\n", target.benchmark.c_str(),
                      readable(*time).c_str(), target.baseline.c_str(), ratio, verdict.c_str());
        out << line;
    }
    for (const DifferenceTarget& target : differenceTargets()) {
        auto time = seconds(target.benchmark);
        // The zero is a present value, unlike the empty optional of a baseline that did not run,
        // so the check below lets it through.
        auto base = target.baseline.empty() ? std::optional<double>(0) : seconds(target.baseline);
        if (!time || !base)
            continue;
        // 2.10 ms against 1.85 ms adds 0.25 ms and meets a limit of 0.3 ms. A negative difference,
        // from noise, meets it too; here a figure equal to the limit also counts as met.
        double added = *time - *base;
        std::string verdict = std::string(target.what) + (added <= target.limitSeconds ? ": met" : ": MISSED");
        std::snprintf(line, sizeof line, "%-34s %10s  %-22s %+8.3fms  %s\n", target.benchmark.c_str(),
                      readable(*time).c_str(), target.baseline.empty() ? "(itself)" : target.baseline.c_str(),
                      added * 1000, verdict.c_str());
        out << line;
    }
    for (const CounterTarget& target : counterTargets()) {
        auto counters = medianCounters_.find(target.benchmark);
        // Both counters are checked first because `at` throws on a missing key.
        if (counters == medianCounters_.end() || !counters->second.count(target.counter) ||
            !counters->second.count(target.baselineCounter))
            continue;
        // Seconds for `readable`, and back to milliseconds in the ratio: 6 ms against 0.5 ms
        // prints "6.00 ms" and 12x, under the limit of 20.
        double time = counters->second.at(target.counter) / 1e3;
        double ratio = time * 1e3 / counters->second.at(target.baselineCounter);
        std::string verdict = std::string(target.what) + (ratio < target.limit ? ": met" : ": MISSED");
        std::snprintf(line, sizeof line, "%-34s %10s  %-22s %8.4fx  %s\n", target.benchmark.c_str(),
                      readable(time).c_str(), target.baselineName.c_str(), ratio, verdict.c_str());
        out << line;
    }
    // The history's and the text index's costs measured within each round of saves with and without them.
    struct CostTarget {
        // Ends in a slash, as the engine's name is appended for the look-up.
        const char* benchmark;
        const char* what;
        double limitSeconds;
    };
    for (const CostTarget& target :
         {CostTarget{"SaveHistoryCost/", "recording the history adds at most 0.3 ms", 0.0003},
          CostTarget{"SaveTextIndexCost/", "the text index adds at most 0.1 ms", 0.0001}})
        for (const char* engine : {"SQLite", "PostgreSQL"}) {
            // The stored cost is already a difference, so it is held to the limit directly, with
            // no baseline to find.
            auto cost = costs_.find(target.benchmark + std::string(engine));
            if (cost == costs_.end())
                continue;
            std::string verdict =
                std::string(target.what) + (cost->second <= target.limitSeconds ? ": met" : ": MISSED");
            // The time column stays empty, since only the added cost is known.
            std::snprintf(line, sizeof line, "%-34s %10s  %-22s %+8.3fms  %s\n", cost->first.c_str(), "",
                          "(rounds without it)", cost->second * 1000, verdict.c_str());
            out << line;
        }
    for (const MemoryTarget& target : memoryTargets()) {
        auto peak = peaks_.find(target.measure);
        auto base = peaks_.find(target.baseline);
        if (peak == peaks_.end() || base == peaks_.end())
            continue;
        // Both peaks are in megabytes: 60 against 400 gives 0.15 and meets the limit of 0.25.
        double ratio = peak->second / base->second;
        std::string verdict = target.what;
        if (target.limit > 0)
            verdict += ratio < target.limit ? ": met" : ": MISSED";
        std::snprintf(line, sizeof line, "%-34s %7.1f MB  %-22s %8.4fx  %s\n", target.measure.c_str(), peak->second,
                      target.baseline.c_str(), ratio, verdict.c_str());
        out << line;
    }
}

} // namespace docreg
