// Showing a long read's progress.
#include "ui/ReadProgressDialog.h"

#include <QApplication>

namespace docreg {

void ReadProgressDialog::readStarted(const std::string&, size_t expected) {
    expected_ = expected;
    clock_.start();
}

void ReadProgressDialog::rowsRead(size_t read) {
    if (!dialog_) {
        if (clock_.elapsed() < kShowAfterMs)
            return;
        dialog_ = std::make_unique<QProgressDialog>(QApplication::activeWindow());
        dialog_->setWindowTitle(QStringLiteral("Документооборот"));
        dialog_->setLabelText(QStringLiteral("Загрузка документов…"));
        dialog_->setCancelButton(nullptr);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        // Without a count beforehand the bar only shows that the read goes on.
        dialog_->setRange(0, expected_ > 0 ? static_cast<int>(expected_) : 0);
        dialog_->show();
    }
    // A modal dialog lets the windows repaint as its value moves.
    dialog_->setValue(expected_ > 0 ? static_cast<int>(std::min(read, expected_)) : 0);
    QApplication::processEvents();
}

void ReadProgressDialog::readFinished() {
    dialog_.reset();
}

} // namespace docreg
