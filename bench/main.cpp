// docreg-bench: the register, report, save, open and text search benchmarks on SQLite and, next to a server, the
// save, open and text search ones on PostgreSQL, in random order, and at the end their ratios against the baselines of
// the same run.
#include "bench/BenchDatabase.h"
#include "bench/FileBench.h"
#include "bench/HistoryBench.h"
#include "bench/OpenBench.h"
#include "bench/RatioReport.h"
#include "bench/RegisterBench.h"
#include "bench/SaveBench.h"
#include "bench/TextSearchBench.h"
#include "bench/WindowBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

namespace {

QtMessageHandler qtsOwnHandler = nullptr;

/// The off-screen platform says at every popup that it cannot raise a window or grab the keyboard; the drop-down's
/// benchmark opens one in every repetition, and those lines would bury the figures.
void quietPopupWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.startsWith(QStringLiteral("This plugin does not support")))
        qtsOwnHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv) {
    using namespace docreg;
    if (argc > 1 && (runPeakMeasurement(argv[1]) || runFilePeakMeasurement(argv[1])))
        return 0;
    // The drop-down is a real widget, drawn off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    qtsOwnHandler = qInstallMessageHandler(quietPopupWarnings);
    // Nine repetitions of each, run in random order, so that a figure and its baselines share the machine's
    // moods (a disk busy with other work slows every commit) and the medians compare; the command line may say
    // otherwise.
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
    arguments.insert(arguments.begin() + 1, {repetitions.data(), interleaving.data(), aggregatesOnly.data()});
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    registerRegisterBenchmarks();
    registerSaveBenchmarks("SQLite", &BenchDatabase::sqlite);
    registerHistoryBenchmarks("SQLite", &BenchDatabase::sqlite);
    registerOpenBenchmarks("SQLite", &BenchDatabase::sqlite);
    registerFileBenchmarks("SQLite");
    registerWindowBenchmarks();
    registerSaveBenchmarks("SQLiteWithoutTextIndex", &BenchDatabase::sqliteWithoutTextIndex);
    registerTextIndexCostBenchmark("SQLite", &BenchDatabase::sqlite, &BenchDatabase::sqliteWithoutTextIndex);
    registerTextSearchBenchmarks("SQLite", &BenchDatabase::sqlite);
    if (BenchDatabase::serverAtHand()) {
        registerSaveBenchmarks("PostgreSQL", &BenchDatabase::postgres);
        registerSaveBenchmarks("PostgreSQLWithoutTextIndex", &BenchDatabase::postgresWithoutTextIndex);
        registerTextIndexCostBenchmark("PostgreSQL", &BenchDatabase::postgres,
                                       &BenchDatabase::postgresWithoutTextIndex);
        registerHistoryBenchmarks("PostgreSQL", &BenchDatabase::postgres);
        registerTextSearchBenchmarks("PostgreSQL", &BenchDatabase::postgres);
        registerOpenBenchmarks("PostgreSQL", &BenchDatabase::postgres);
        registerFileBenchmarks("PostgreSQL");
    } else
        std::cerr << "No PostgreSQL server (DOCREG_TEST_PG): the PostgreSQL benchmarks are left out; make bench runs "
                     "them next to a throwaway server.\n";
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(std::cout);
    benchmark::Shutdown();
    return 0;
}
