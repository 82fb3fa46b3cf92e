// The text search benchmarks at a million documents per register, on each engine, against the scan a search without
// an index makes, and the index's size against the registers'; a save of a document whose file holds long text.
#pragma once

#include "bench/BenchDatabase.h"

#include <string>

namespace docreg {

/// Registers "TextSearchAtMillion/<engine>" (a word every document has), ".../rare" (a word of a few), the scans
/// "LikeScanAtMillion/<engine>" and ".../rare" over the same texts, and "TextIndexSize/<engine>", on the database
/// `database` gives; and "SaveWithLongFileText/<engine>", one UPDATE of the subject of a document whose file holds
/// 200 KB of text, on a database of its own.
void registerTextSearchBenchmarks(const std::string& engine, BenchDatabase& (*database)());

} // namespace docreg
