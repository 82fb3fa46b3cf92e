// The benchmarks through the real main window.
#pragma once

namespace docreg {

/// Registers them; needs a running QApplication.
void registerWindowBenchmarks();

} // namespace docreg
