// The start of a desk on a register of a million documents: the data module's open and the first screen, beside
// the raw reads and a lazy Qt model; the number drop-down, the way to the last document, and the open's memory.
#pragma once

#include <string>

namespace docreg {

class BenchDatabase;

/// The benchmarks on one engine ("SQLite" or "PostgreSQL"); the lazy Qt model and the drop-down only on SQLite.
void registerOpenBenchmarks(const std::string& engine, BenchDatabase& (*database)());

/// When `argument` asks for it (`--measure-peak=WHAT:FOLDER`), runs WHAT in this process as it starts, prints its
/// peak resident memory in kB and returns true: the open benchmarks start the program's own binary so, for a
/// figure that no earlier benchmark of the run has raised.
bool runPeakMeasurement(const std::string& argument);

} // namespace docreg
