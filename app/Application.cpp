// The event-delivery backstop.
#include "app/Application.h"

#include "ui/ErrorGuard.h"
#include "ui/OfficeLocale.h"

namespace docreg {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    useOfficeLocale();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    guard([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace docreg
