// The save benchmarks on one engine: one UPDATE as the floor, a save, an added assignment, a done mark, and
// another desk's change followed by this desk's reopen, at a million documents; one INSERT as the floor of a new
// document registered with its index and duplicate check; what the history adds to a save and to one UPDATE, and
// what the text index adds to a save.
#pragma once

#include "bench/BenchDatabase.h"

#include <string>

namespace docreg {

/// Registers "SingleUpdate/<engine>", "SaveAtMillion/<engine>" and the others on the database `database` gives,
/// which is built when the first of them runs.
void registerSaveBenchmarks(const std::string& engine, BenchDatabase& (*database)());

/// Registers "SaveTextIndexCost/<engine>": what the text index adds to a save, in rounds of saves on the registers
/// with it and on the copy without it.
void registerTextIndexCostBenchmark(const std::string& engine, BenchDatabase& (*withIndex)(),
                                    BenchDatabase& (*withoutIndex)());

} // namespace docreg
