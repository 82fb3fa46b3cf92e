// Placing the windows' controls at their design positions and sizes, and framing the windows themselves.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;

namespace docreg {

/// Names `widget` and puts it at `geometry` (pixels, relative to its parent's top-left).
template <typename Widget>
Widget* place(Widget* widget, const char* name, QRect geometry) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

/// A label at its design rectangle, its text set flush right so that it ends next to the control it names,
/// as designed. `text` marks its mnemonic with "&"; the key moves the focus to `buddy`, and only that, also where
/// the buddy is a check box.
QLabel* placeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry, QWidget* buddy);

/// A window with a fixed single border: a title bar with system menu, minimize and close, no maximize, and
/// its present size fixed.
void fixWindowFrame(QWidget* window);

/// Centres the window on the screen it is on.
void centreOnScreen(QWidget* window);

} // namespace docreg
