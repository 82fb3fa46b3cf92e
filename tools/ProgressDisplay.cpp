// Drawing the progress bar, at most a few times a second.
#include "tools/ProgressDisplay.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace docreg::tool {
namespace {

// Shows progress table by table in one of two ways fixed at construction: a single line redrawn
// after a carriage return, or one plain line as each table starts. show() decides whether a call
// is worth drawing and draw() writes the bar, while lineOpen_ tells show() and finish() whether a
// line still lacks its newline. finish() has to follow the last table, or the next output lands on
// the bar's line.
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

} // namespace

ProgressDisplay::ProgressDisplay(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

bool ProgressDisplay::standardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr));
#else
    return isatty(fileno(stderr));
#endif
}

void ProgressDisplay::show(const TransferProgress& progress) {
    bool starting = progress.rowsCopied == 0;
    if (!terminal_) {
        if (starting)
            out_ << "Copying " << progress.table << ": " << progress.rowsInSource << " rows" << std::endl;
        return;
    }
    auto now = std::chrono::steady_clock::now();
    bool complete = progress.rowsCopied >= progress.rowsInSource;
    // The first and last states are drawn whatever the interval, so a quick table still ends on a
    // full bar.
    if (starting || complete || now - lastDrawn_ >= kRedrawInterval) {
        if (starting && lineOpen_)
            out_ << "\n";
        draw(progress);
        lastDrawn_ = now;
    }
}

// Multiplies before dividing: 50 of 200 rows gives 50 * 30 / 200, cut to 7 marks and 23 dots. The
// min holds the bar at 30 when more rows arrive than were counted; a negative count of dots would
// become a huge string length.
void ProgressDisplay::draw(const TransferProgress& progress) {
    // An empty table is complete at once.
    int filled = progress.rowsInSource == 0 ? kBarWidth
                                            : static_cast<int>(std::min(progress.rowsCopied, progress.rowsInSource) *
                                                               kBarWidth / progress.rowsInSource);
    out_ << "\r" << std::left << std::setw(12) << progress.table << std::right << " [" << std::string(filled, '#')
         << std::string(kBarWidth - filled, '.') << "] " << progress.rowsCopied << " of " << progress.rowsInSource
         << std::flush;
    lineOpen_ = true;
}

void ProgressDisplay::finish() {
    if (lineOpen_)
        out_ << std::endl;
    lineOpen_ = false;
}

} // namespace docreg::tool
