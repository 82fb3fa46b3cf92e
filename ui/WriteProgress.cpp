// Counting the rows written, with "Отмена".
#include "ui/WriteProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

namespace docreg {
namespace {

/// Rows between two looks at the clock and the event loop: often enough for a smooth count, rarely enough to cost
/// nothing beside the write.
const int kRowsBetweenLooks = 200;

class ProgressRows : public ReportRows {
public:
    ProgressRows(std::unique_ptr<ReportRows> rows, QString title, int showAfterMs)
        : rows_(std::move(rows)), title_(std::move(title)), showAfterMs_(showAfterMs) {
        clock_.start();
    }

    bool next(std::vector<Value>& row) override {
        if (++read_ % kRowsBetweenLooks == 0)
            look();
        return rows_->next(row);
    }

private:
    void look() {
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
            // The rows are not counted beforehand: the bar only shows that the write goes on.
            dialog_->setRange(0, 0);
            dialog_->show();
        }
        dialog_->setLabelText(QStringLiteral("Записано строк: %1").arg(read_));
        QApplication::processEvents();
        if (dialog_->wasCanceled())
            throw WriteCancelled();
    }

    std::unique_ptr<ReportRows> rows_;
    QString title_;
    int showAfterMs_;
    QElapsedTimer clock_;
    int64_t read_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
};

} // namespace

std::unique_ptr<ReportRows> withWriteProgress(std::unique_ptr<ReportRows> rows, const QString& title, int showAfterMs) {
    return std::make_unique<ProgressRows>(std::move(rows), title, showAfterMs);
}

} // namespace docreg
