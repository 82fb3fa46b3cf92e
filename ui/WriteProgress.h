// What the window shows while a report's rows are written to a file for longer than about half a second: the
// count so far and "Отмена", with the windows repainting meanwhile.
#pragma once

#include "reports/Report.h"

#include <QString>

#include <memory>
#include <stdexcept>

namespace docreg {

/// Thrown from a row read when the clerk pressed "Отмена"; the write stops there, its file unwritten.
class WriteCancelled : public std::runtime_error {
public:
    WriteCancelled() : std::runtime_error("the write was cancelled") {}
};

inline constexpr int kWriteProgressShowAfterMs = 500;

/// `rows`, with a progress dialog titled `title` that appears once reading them has gone on for `showAfterMs` and
/// goes with them. Each row read lets the windows repaint now and then; after "Отмена" the next read throws
/// WriteCancelled.
std::unique_ptr<ReportRows> withWriteProgress(std::unique_ptr<ReportRows> rows, const QString& title,
                                              int showAfterMs = kWriteProgressShowAfterMs);

} // namespace docreg
