// The history benchmark on one engine: a document's history of a thousand changes read as its card's tab reads it.
#pragma once

#include "bench/BenchDatabase.h"

#include <string>

namespace docreg {

/// Registers "DocumentHistoryRead/<engine>" on the database `database` gives.
void registerHistoryBenchmarks(const std::string& engine, BenchDatabase& (*database)());

} // namespace docreg
