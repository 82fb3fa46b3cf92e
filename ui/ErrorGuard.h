// The one way errors reach the user: every handler runs inside guard(), which shows the error box.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace docreg {

/// A modal critical box with `message`, the application title as caption and one "OK" button.
void showErrorBox(const QString& message);

/// Runs `action`. An exception escaping it ends the action there and is shown in the error box in the words of
/// errorText, so it never unwinds through Qt's frames. Then runs the check set by setAfterEachAction, guarded the
/// same way. Returns whether the action ran to its end.
bool guard(const std::function<void()>& action) noexcept;

/// What runs after every guarded action, whether it failed or not (the data module's catch-up after a lost
/// connection); an empty one runs nothing. An action guarded inside it does not run it again.
void setAfterEachAction(std::function<void()> check);

/// Connects `signal` of `sender` to the handler `handler` of `receiver`, run inside guard().
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, Receiver* receiver, void (Receiver::*handler)()) {
    return QObject::connect(sender, signal, receiver, [receiver, handler] { guard([&] { (receiver->*handler)(); }); });
}

} // namespace docreg
