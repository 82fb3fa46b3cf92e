// Progress of a long load on standard error: a bar that fills on a terminal, a line per table elsewhere.
#pragma once

#include "store/DocumentTransfer.h"

#include <chrono>
#include <ostream>

namespace docreg::tool {

class ProgressDisplay {
public:
    /// `terminal`: whether `out` is a terminal, where one line is redrawn in place.
    ProgressDisplay(std::ostream& out, bool terminal);
    /// Whether standard error is a terminal.
    static bool standardErrorIsTerminal();

    void show(const TransferProgress& progress);
    /// Ends the line of the last table.
    void finish();

private:
    void draw(const TransferProgress& progress);

    std::ostream& out_;
    bool terminal_;
    bool lineOpen_ = false;
    std::chrono::steady_clock::time_point lastDrawn_;
};

} // namespace docreg::tool
