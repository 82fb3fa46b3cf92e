// The program's QApplication: its regional conventions, its desktop identity, and the last line of defence that
// keeps exceptions out of Qt's event loop.
#pragma once

#include <QApplication>

namespace docreg {

/// Sets the windows' regional conventions (see officeLocale), Qt's own texts in their language (see
/// useQtTranslation) and the installed icon before any window exists,
/// and names the program's desktop entry. Every handler already runs inside guard(); an exception that escapes
/// an event handler all the same is shown in the error box here, and the loop goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace docreg
