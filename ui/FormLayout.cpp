// Control placement and window frames.
#include "ui/FormLayout.h"

#include <QLabel>
#include <QScreen>

namespace docreg {

QLabel* placeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry, QWidget* buddy) {
    auto* label = place(new QLabel(text, parent), name, geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setBuddy(buddy);
    return label;
}

void fixWindowFrame(QWidget* window) {
    window->setWindowFlags(window->windowType() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->setFixedSize(window->size());
}

void centreOnScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace docreg
