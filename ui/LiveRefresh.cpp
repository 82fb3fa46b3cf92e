// Waking on the server's notifications or polling the data version, and merging when it is safe to.
#include "ui/LiveRefresh.h"

#include "db/DatabaseError.h"
#include "store/ChangeLogSchema.h"
#include "store/FileSchema.h"
#include "store/Unit3.h"
#include "ui/ErrorGuard.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <string_view>

namespace docreg {

LiveRefresh::LiveRefresh(TDM& dm, bool mergeRegisters)
    : dm_(dm), mergeRegisters_(mergeRegisters), timer_(new QTimer(this)) {
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, &LiveRefresh::onTick);
    Connection& connection = *dm_.ADOConnection1.connection();
    if (connection.listen(kChangeLogChannel)) {
        notifier_ = new QSocketNotifier(connection.notificationSocket(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &LiveRefresh::onNotified);
        timer_->start();
        return;
    }
    // Polling is for the desk at work: it stops while none of the program's windows is the active one.
    focusWatch_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, &LiveRefresh::onFocusWindow);
    if (QGuiApplication::focusWindow())
        timer_->start();
}

void LiveRefresh::onFocusWindow(QWindow* focused) {
    if (!focused) {
        timer_->stop();
    } else if (!timer_->isActive()) {
        timer_->start();
        onTick();
    }
}

void LiveRefresh::onNotified() {
    if (runStep([&] { takeNotifications(); }))
        merge();
}

bool LiveRefresh::runStep(const std::function<void()>& step) {
    bool connectionLost = false;
    bool ran = guard([&] {
        try {
            step();
        } catch (const DatabaseError& error) {
            connectionLost = error.kind() == DatabaseErrorKind::ConnectionLost;
            // A lost connection is said once; a later tick connects again, and says nothing until it does.
            bool alreadySaid = lost_ && connectionLost;
            lost_ = lost_ || connectionLost;
            if (!alreadySaid)
                throw;
        }
    });
    if (!ran && !connectionLost)
        stop();
    return ran && !connectionLost;
}

void LiveRefresh::takeNotifications() {
    Connection& connection = *dm_.ADOConnection1.connection();
    std::vector<Notification> notifications = connection.takeNotifications();
    // Connected again: a new session, on a socket of its own (which may have the old one's number).
    if (lost_ || connection.notificationSocket() != notifier_->socket()) {
        lost_ = false;
        // What changed while the connection was lost was never notified.
        filesPending_ = true;
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = new QSocketNotifier(connection.notificationSocket(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &LiveRefresh::onNotified);
    }
    for (const Notification& notification : notifications) {
        if (notification.channel != kChangeLogChannel)
            continue;
        pending_ = true;
        // The payload names the changed table; a document's files go under its register's name and the suffix.
        filesPending_ = filesPending_ || std::string_view(notification.payload).ends_with(kFileLogSuffix);
    }
}

void LiveRefresh::onTick() {
    if (notifier_)
        return onNotified();
    // A dialog open means an action is under way, perhaps waiting inside a statement on this very connection.
    if (QApplication::activeModalWidget())
        return;
    bool read = runStep([&] {
        std::optional<int64_t> version = dm_.ADOConnection1.connection()->dataVersion();
        if (version != dataVersion_) {
            pending_ = true;
            // The file changes' position was taken at the connection, before the first version was read.
            filesPending_ = filesPending_ || dataVersion_.has_value();
        }
        dataVersion_ = version;
    });
    if (read)
        merge();
}

void LiveRefresh::merge() {
    if (lost_)
        return;
    // Which documents' files changed is read whatever the clerk is doing: it touches no row being edited.
    if (filesPending_ && runStep([&] { dm_.fileChanges.read(); }))
        filesPending_ = false;
    // One action at a time: a dialog open means an action is under way, and the rows it works on stay still.
    if (!mergeRegisters_ || !pending_ || lost_ || QApplication::activeModalWidget())
        return;
    bool merged = true;
    if (runStep([&] { merged = dm_.mergeOthersChanges(); }))
        pending_ = !merged;
}

LiveRefresh::~LiveRefresh() = default;

void LiveRefresh::stop() {
    timer_->stop();
    if (notifier_)
        notifier_->setEnabled(false);
    disconnect(focusWatch_);
}

} // namespace docreg
