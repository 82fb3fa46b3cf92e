// Counting the rows written, with "Отмена".
#include "ui/WriteProgress.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>

namespace docreg {
namespace {

/// Rows between two looks at the clock and the event loop: often enough for a smooth count, rarely enough to cost
/// nothing beside the write.
const int kRowsBetweenLooks = 200;

class ProgressRows : public ReportRows {
public:
    ProgressRows(std::unique_ptr<ReportRows> rows, const QString& title, int showAfterMs)
        : rows_(std::move(rows)), progress_(title, QStringLiteral("Записано строк: %1"), 0, showAfterMs) {}

    bool next(std::vector<Value>& row) override {
        progress_.count();
        return rows_->next(row);
    }
    // A block of rows at a time, as the CSV writer reads them, so that its rows keep their fast way.
    size_t nextRows(RowBlock& block, const std::vector<ReportColumn>& columns, size_t rows) override {
        size_t read = rows_->nextRows(block, columns, rows);
        progress_.count(static_cast<int64_t>(read));
        return read;
    }

private:
    std::unique_ptr<ReportRows> rows_;
    WriteProgress progress_;
};

} // namespace

WriteProgress::WriteProgress(QString title, QString label, int64_t total, int showAfterMs)
    : title_(std::move(title)), label_(std::move(label)), total_(total), showAfterMs_(showAfterMs) {
    clock_.start();
}

WriteProgress::~WriteProgress() = default;

void WriteProgress::count(int64_t rows) {
    const int64_t before = counted_;
    counted_ += rows;
    if (counted_ / kRowsBetweenLooks != before / kRowsBetweenLooks)
        look();
}

void WriteProgress::look() {
    if (!dialog_) {
        if (clock_.elapsed() < showAfterMs_)
            return;
        dialog_ = std::make_unique<QProgressDialog>(QApplication::activeWindow());
        dialog_->setObjectName(QStringLiteral("WriteProgress"));
        dialog_->setWindowTitle(title_);
        dialog_->setCancelButtonText(QStringLiteral("Отмена"));
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        // Rows not counted beforehand leave the bar showing only that the write goes on.
        dialog_->setRange(0, total_ > 0 ? static_cast<int>(total_) : 0);
        dialog_->show();
    }
    QString label = label_.arg(counted_);
    if (total_ > 0) {
        label = label.arg(total_);
        dialog_->setValue(static_cast<int>(std::min(counted_, total_)));
    }
    dialog_->setLabelText(label);
    QApplication::processEvents();
    if (dialog_->wasCanceled())
        throw WriteCancelled();
}

std::unique_ptr<ReportRows> withWriteProgress(std::unique_ptr<ReportRows> rows, const QString& title, int showAfterMs) {
    return std::make_unique<ProgressRows>(std::move(rows), title, showAfterMs);
}

} // namespace docreg
