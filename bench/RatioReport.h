// The figures of one run against the baselines measured in the same run, with the targets they are held to.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace docreg {

/// Prints each run as the console reporter does, and keeps its time per iteration (and a peak of memory, where it
/// counts one) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    /// Seconds per iteration of the benchmark of that name ("SaveAtMillion/SQLite"), if it ran: the median of its
    /// repetitions.
    std::optional<double> seconds(const std::string& name) const;
    /// The ratios of the benchmarks that ran, each against its baselines, with its target and whether it is met.
    void printRatios(std::ostream& out) const;

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, double> medians_;
    std::map<std::string, double> peaks_; ///< peak resident memory in MB, by benchmark
    /// The median of each counter over a benchmark's repetitions, by benchmark and counter.
    std::map<std::string, std::map<std::string, double>> medianCounters_;
    std::map<std::string, double> costs_; ///< seconds a benchmark's rounds find one thing adds, by benchmark
};

} // namespace docreg
