// Waking on the server's notifications or polling the data version, and merging when it is safe to.
#include "ui/LiveRefresh.h"

#include "db/DatabaseError.h"
#include "store/ChangeLogSchema.h"
#include "store/Unit3.h"
#include "ui/ErrorGuard.h"

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace docreg {

LiveRefresh::LiveRefresh(TDM& dm, QWidget& window) : dm_(dm), window_(window), timer_(new QTimer(this)) {
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, &LiveRefresh::onTick);
    Connection& connection = *dm_.ADOConnection1.connection();
    if (connection.listen(kChangeLogChannel)) {
        notifier_ = new QSocketNotifier(connection.notificationSocket(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &LiveRefresh::onNotified);
        timer_->start();
        return;
    }
    // Polling is for the desk at work: it stops while the window is not the active one.
    window_.installEventFilter(this);
    if (window_.isActiveWindow())
        timer_->start();
}

bool LiveRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::ActivationChange) {
        if (window_.isActiveWindow()) {
            timer_->start();
            onTick();
        } else {
            timer_->stop();
        }
    }
    return QObject::eventFilter(watched, event);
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
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = new QSocketNotifier(connection.notificationSocket(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &LiveRefresh::onNotified);
    }
    pending_ = pending_ || std::any_of(notifications.begin(), notifications.end(),
                                       [](const Notification& n) { return n.channel == kChangeLogChannel; });
}

void LiveRefresh::onTick() {
    if (notifier_)
        return onNotified();
    // A dialog open means an action is under way, perhaps waiting inside a statement on this very connection.
    if (QApplication::activeModalWidget())
        return;
    bool read = runStep([&] {
        std::optional<int64_t> version = dm_.ADOConnection1.connection()->dataVersion();
        if (version != dataVersion_)
            pending_ = true;
        dataVersion_ = version;
    });
    if (read)
        merge();
}

void LiveRefresh::merge() {
    // One action at a time: a dialog open means an action is under way, and the rows it works on stay still.
    if (!pending_ || lost_ || QApplication::activeModalWidget())
        return;
    bool merged = true;
    if (runStep([&] { merged = dm_.mergeOthersChanges(); }))
        pending_ = !merged;
}

LiveRefresh::~LiveRefresh() {
    window_.removeEventFilter(this);
}

void LiveRefresh::stop() {
    timer_->stop();
    if (notifier_)
        notifier_->setEnabled(false);
    window_.removeEventFilter(this);
}

} // namespace docreg
