// The program's message boxes, behind one seam so that tests answer them instead of a modal window.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace docreg {

class MessageBox {
public:
    struct Request {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
    };
    /// Answers a box in place of the user; the box is then never shown.
    using Answerer = std::function<QMessageBox::StandardButton(const Request&)>;

    /// Shows a modal box and returns the button the user chose.
    static QMessageBox::StandardButton show(QWidget* parent, const Request& request,
                                            QMessageBox::StandardButton defaultButton);

    /// The record-deletion question with "OK" and "Cancel", under the title "Подтверждение"; true on "OK".
    static bool confirmDelete(QWidget* parent);

    /// Every box from now on goes to `answerer`; an empty one shows boxes on the screen again.
    static void setAnswerer(Answerer answerer);
};

} // namespace docreg
