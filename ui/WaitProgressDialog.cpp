// Showing a long wait on the server or on another desk's lock, with «Отмена».
#include "ui/WaitProgressDialog.h"

#include "ui/ReadProgressDialog.h"

#include <QApplication>

namespace docreg {

// Keeps a waiting database call company: keepWaiting is called repeatedly with the time waited so
// far, puts up the dialog once that passes the threshold, and answers whether to go on. The text
// chosen here follows the cause at each call, and waitEnded takes the dialog down. A cause outside
// the cases gives an empty text.
QString WaitProgressDialog::waitText(WaitCause cause) {
    switch (cause) {
    case WaitCause::ServerAnswer:
        return QStringLiteral("Ожидание ответа сервера базы данных: документ, возможно, сейчас изменяется на другом "
                              "рабочем месте, или сервер занят или не отвечает.");
    case WaitCause::Connect:
        return QStringLiteral("Подключение к серверу базы данных…");
    case WaitCause::FileLock:
        return QStringLiteral("Ожидание файла базы данных: на другом рабочем месте сейчас сохраняют документ.");
    }
    return {};
}

bool WaitProgressDialog::keepWaiting(WaitCause cause, std::chrono::milliseconds waited) {
    if (!dialog_) {
        if (waited.count() < ReadProgressDialog::kShowAfterMs)
            return true;
        dialog_ = std::make_unique<QProgressDialog>(QApplication::activeWindow());
        dialog_->setWindowTitle(QStringLiteral("Документооборот"));
        dialog_->setCancelButtonText(QStringLiteral("Отмена"));
        dialog_->setWindowModality(Qt::ApplicationModal);
        // The delay has already been served by the check above, so Qt must not add its own.
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        // No count to show: the bar only shows that the wait goes on.
        dialog_->setRange(0, 0);
        dialog_->setLabelText(waitText(cause));
        dialog_->show();
    }
    dialog_->setLabelText(waitText(cause));
    // Delivers the click on «Отмена»; without it wasCanceled() would not change during the wait.
    QApplication::processEvents();
    return !dialog_->wasCanceled();
}

void WaitProgressDialog::waitEnded() {
    dialog_.reset();
}

} // namespace docreg
