// Control placement and window frames.
#include "ui/FormLayout.h"

#include <QEvent>
#include <QLabel>
#include <QScreen>

namespace docreg {
namespace {

/// A label's mnemonic only moves the focus to its buddy: QLabel would also click a buddy that is a button, so that
/// Alt and the letter of a check box's label would toggle the box instead of reaching it.
class FocusOnlyMnemonic : public QObject {
public:
    explicit FocusOnlyMnemonic(QLabel* label) : QObject(label), label_(label) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* buddy = label_->buddy();
        if (watched != label_ || event->type() != QEvent::Shortcut || !buddy || !buddy->isEnabled())
            return false;
        buddy->setFocus(Qt::ShortcutFocusReason);
        label_->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        return true;
    }

private:
    QLabel* label_;
};

} // namespace

QLabel* placeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry, QWidget* buddy) {
    auto* label = place(new QLabel(text, parent), name, geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setBuddy(buddy);
    label->installEventFilter(new FocusOnlyMnemonic(label));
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
