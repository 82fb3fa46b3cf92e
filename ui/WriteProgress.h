// What the window shows while a report's rows are written to a file or printed for longer than about half a
// second: the count so far and "Отмена", with the windows repainting meanwhile.
#pragma once

#include "reports/Report.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>

class QProgressDialog;

namespace docreg {

/// Thrown from a count when the clerk pressed "Отмена"; the write stops there, its file unwritten.
class WriteCancelled : public std::runtime_error {
public:
    WriteCancelled() : std::runtime_error("the write was cancelled") {}
};

inline constexpr int kWriteProgressShowAfterMs = 500;

/// Counts the rows of a long write. Once it has gone on for `showAfterMs`, a dialog titled `title` shows `label`
/// with the count for %1 (and, where `total` is known, the total for %2 and a bar) and "Отмена"; it goes with the
/// object. A count now and then lets the windows repaint; after "Отмена" the next count throws WriteCancelled.
class WriteProgress {
public:
    WriteProgress(QString title, QString label, int64_t total = 0, int showAfterMs = kWriteProgressShowAfterMs);
    ~WriteProgress();
    WriteProgress(const WriteProgress&) = delete;
    WriteProgress& operator=(const WriteProgress&) = delete;

    /// Counts `rows` more.
    void count(int64_t rows = 1);

private:
    void look();

    QString title_;
    QString label_;
    int64_t total_;
    int showAfterMs_;
    QElapsedTimer clock_;
    int64_t counted_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
};

/// `rows`, counted by a WriteProgress titled `title` ("Записано строк: N") as they are read.
std::unique_ptr<ReportRows> withWriteProgress(std::unique_ptr<ReportRows> rows, const QString& title,
                                              int showAfterMs = kWriteProgressShowAfterMs);

} // namespace docreg
