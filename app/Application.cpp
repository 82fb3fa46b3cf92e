// The application's conventions, its desktop identity and the event-delivery backstop.
#include "app/Application.h"

#include "ui/ErrorGuard.h"
#include "ui/OfficeLocale.h"
#include "ui/QtTranslation.h"

#include <QIcon>

namespace docreg {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    useOfficeLocale();
    useQtTranslation(*this);
    // The installed menu entry and icon; the window manager matches the windows to them.
    setDesktopFileName(QStringLiteral(DOCREG_APP_ID));
    setWindowIcon(QIcon::fromTheme(QStringLiteral(DOCREG_APP_ID)));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    guard([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace docreg
