// Keeping the date box and its field in step, writing the date once it is typed whole.
#include "ui/DBDateEdit.h"

#include "ui/ErrorGuard.h"
#include "ui/FieldFormat.h"

#include <stdexcept>

namespace docreg {

DBDateEdit::DBDateEdit(QWidget* parent) : QLineEdit(parent) {
    link_.setHandler([this] { showField(); });
    link_.setUpdateHandler([this] { return guard([this] { writeTyped(); }); });
    connect(this, &QLineEdit::textEdited, this, [this] {
        typed_ = true;
        guard([this] { link_.beginEdit(); });
    });
    connect(this, &QLineEdit::editingFinished, this, [this] { guard([this] { writeTyped(); }); });
    showField();
}

void DBDateEdit::writeTyped() {
    if (!typed_)
        return;
    QString typed = text();
    if (!typedDate(typed))
        throw std::invalid_argument(notADateMessage(typed, caption_).toStdString());
    typed_ = false;
    if (typed != link_.text())
        link_.write(typed);
}

void DBDateEdit::showField() {
    setReadOnly(!link_.canModify());
    // What the clerk is typing stays while the row is edited; a move, a cancel or a save shows the field again.
    Dataset* data = link_.dataset();
    if (typed_ && data && data->state() != DatasetState::Browse)
        return;
    typed_ = false;
    QString value = link_.text();
    if (value != text())
        setText(value);
}

} // namespace docreg
