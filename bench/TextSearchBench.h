// The text search benchmarks at a million documents per register, on each engine, against the scan a search without
// an index makes, and the index's size against the registers'.
#pragma once

#include "bench/BenchDatabase.h"

#include <string>

namespace docreg {

/// Registers "TextSearchAtMillion/<engine>" (a word every document has), ".../rare" (a word of a few), the scans
/// "LikeScanAtMillion/<engine>" and ".../rare" over the same texts, and "TextIndexSize/<engine>", on the database
/// `database` gives.
void registerTextSearchBenchmarks(const std::string& engine, BenchDatabase& (*database)());

} // namespace docreg
