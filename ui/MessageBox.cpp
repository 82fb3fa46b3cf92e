// Modal message boxes, or the installed answerer in their place.
#include "ui/MessageBox.h"

namespace docreg {

namespace {

// Routes message boxes either to an installed answerer or to a modal QMessageBox; the deletion
// question goes through the same show call. The answerer lives in one function-local static,
// shared by the whole program and empty until set.
MessageBox::Answerer& answerer() {
    static MessageBox::Answerer instance;
    return instance;
}

} // namespace

QMessageBox::StandardButton MessageBox::show(QWidget* parent, const Request& request,
                                             QMessageBox::StandardButton defaultButton) {
    // The answerer sees only the request, not the parent or the default button.
    if (answerer())
        return answerer()(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool MessageBox::confirmDelete(QWidget* parent) {
    Request request{QMessageBox::Question, QStringLiteral("Подтверждение"),
                    QStringLiteral("Delete record?\nУдалить эту запись? Нажмите «OK», чтобы удалить её, или «Отмена», "
                                   "чтобы оставить."),
                    QMessageBox::Ok | QMessageBox::Cancel};
    // Enter confirms, as OK is the default; Escape or closing the box gives Cancel and so false.
    return show(parent, request, QMessageBox::Ok) == QMessageBox::Ok;
}

void MessageBox::setAnswerer(Answerer replacement) {
    answerer() = std::move(replacement);
}

} // namespace docreg
