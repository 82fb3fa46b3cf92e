// The register benchmarks: the raw read baseline, whole read, reopen, filter, locate and paint.
#pragma once

#include <benchmark/benchmark.h>

namespace docreg {

void registerRegisterBenchmarks();

} // namespace docreg
