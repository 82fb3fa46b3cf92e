// Typing digits over the date shown.
#include "ui/DateField.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace docreg {

DateField::DateField(QWidget* parent) : QDateEdit(parent) {}

QSize DateField::sizeHint() const {
    return QDateEdit::sizeHint() + QSize(fontMetrics().horizontalAdvance(QLatin1Char('0')), 0);
}

QSize DateField::minimumSizeHint() const {
    return QDateEdit::minimumSizeHint() + QSize(fontMetrics().horizontalAdvance(QLatin1Char('0')), 0);
}

void DateField::keyPressEvent(QKeyEvent* event) {
    QLineEdit* line = lineEdit();
    bool digit = event->text().size() == 1 && event->text().at(0).isDigit();
    QString before = line->text();
    QDateEdit::keyPressEvent(event);
    if (!digit || line->text() != before)
        return;
    // The box inserts a digit beside those there and refuses what makes no date; the digit goes over the ones
    // there instead: over a whole day, month or year at its start, over one digit within it.
    int position = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    while (position < before.size() && !before.at(position).isDigit())
        ++position;
    if (position >= before.size())
        return;
    int end = position;
    while (end < before.size() && before.at(end).isDigit())
        ++end;
    bool sectionStart = position == 0 || !before.at(position - 1).isDigit();
    line->setSelection(position, sectionStart ? end - position : 1);
    QDateEdit::keyPressEvent(event);
}

} // namespace docreg
