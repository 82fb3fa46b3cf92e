// Asking SelectDateForm for an assignment's date.
#include "ui/DialogDateSource.h"

#include "ui/Unit4.h"

#include <QDate>
#include <QDateEdit>

#include <stdexcept>

namespace docreg {

// Passes the preset's day through the shared form's picker and blocks until the dialog closes; the
// form must exist by then. The preset's time is dropped, and the answer's time is zeros.
DateAnswer DialogDateSource::askDate(const DateTime& preset) {
    if (!SelectDateForm)
        throw std::logic_error("The date dialog does not exist yet.");
    SelectDateForm->DateTimePicker1->setDate(QDate(preset.year, preset.month, preset.day));
    SelectDateForm->exec();
    QDate chosen = SelectDateForm->DateTimePicker1->date();
    return {SelectDateForm->Accepted, DateTime{chosen.year(), chosen.month(), chosen.day(), 0, 0, 0}};
}

} // namespace docreg
