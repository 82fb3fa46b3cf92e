// What the window shows while a call waits on the server or on another desk's lock for longer than about half a
// second: a progress dialog saying what it waits for, whose «Отмена» stops the wait.
#pragma once

#include "db/WaitObserver.h"

#include <QProgressDialog>
#include <QString>

#include <memory>

namespace docreg {

/// Appears once a wait has gone on for ReadProgressDialog::kShowAfterMs and goes when it ends. While it shows, the
/// windows repaint and take no input; «Отмена» makes the waiting call fail as Cancelled, the typing kept.
class WaitProgressDialog final : public WaitObserver {
public:
    bool keepWaiting(WaitCause cause, std::chrono::milliseconds waited) override;
    void waitEnded() override;

    /// The dialog while it shows, or null.
    QProgressDialog* dialog() const { return dialog_.get(); }
    /// What the dialog says for each cause of a wait.
    static QString waitText(WaitCause cause);

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

} // namespace docreg
