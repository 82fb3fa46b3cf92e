// docreg-bench: the register benchmarks, then the save benchmarks on SQLite and, next to a server, on PostgreSQL,
// and at the end their ratios against the baselines of the same run.
#include "bench/BenchDatabase.h"
#include "bench/RatioReport.h"
#include "bench/RegisterBench.h"
#include "bench/SaveBench.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace docreg;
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
    if (BenchDatabase::serverAtHand())
        registerSaveBenchmarks("PostgreSQL", &BenchDatabase::postgres);
    else
        std::cerr << "No PostgreSQL server (DOCREG_TEST_PG): the PostgreSQL benchmarks are left out; make bench runs "
                     "them next to a throwaway server.\n";
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(std::cout);
    benchmark::Shutdown();
    return 0;
}
