// The date dialog's controls and its two answers.
#include "ui/Unit4.h"

#include "ui/ErrorGuard.h"
#include "ui/FormFont.h"
#include "ui/FormLayout.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

namespace docreg {

// Asks for a date and leaves the answer in two places: the Accepted flag and the picker. Each
// button handler sets the flag first and then lets QDialog end the modal loop, so the flag is
// settled when exec returns.
TSelectDateForm* SelectDateForm = nullptr;

namespace {

const QSize kClientSize(299, 93);
const QPoint kDesignPosition(400, 431);

} // namespace

TSelectDateForm::TSelectDateForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelectDateForm"));
    setWindowTitle(QStringLiteral("Ввод даты"));
    setFont(formFont());
    resize(kClientSize);

    DateTimePicker1 = place(new QDateEdit(this), "DateTimePicker1", {76, 16, 186, 21});
    Label1 = placeLabel(this, "Label1", QStringLiteral("&Дата:"), {36, 20, 29, 13}, DateTimePicker1);
    DateTimePicker1->setCalendarPopup(true);
    // Set once, at construction; a later showing keeps the picker's last date unless the caller
    // presets another.
    DateTimePicker1->setDate(QDate::currentDate());
    Button1 = place(new QPushButton(QStringLiteral("OK"), this), "Button1", {64, 56, 75, 25});
    Button2 = place(new QPushButton(QStringLiteral("Отмена"), this), "Button2", {160, 56, 75, 25});
    connectHandler(Button1, &QPushButton::clicked, this, &TSelectDateForm::Button1Click);
    connectHandler(Button2, &QPushButton::clicked, this, &TSelectDateForm::Button2Click);

    fixWindowFrame(this);
    move(kDesignPosition);
}

void TSelectDateForm::Button1Click() {
    Accepted = true;
    QDialog::accept();
}

void TSelectDateForm::Button2Click() {
    Accepted = false;
    // Qualified on purpose: a plain reject() would reach the override below, which calls this
    // handler again, without end.
    QDialog::reject();
}

void TSelectDateForm::reject() {
    Button2Click();
}

void TSelectDateForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    DateTimePicker1->setFocus();
}

} // namespace docreg
