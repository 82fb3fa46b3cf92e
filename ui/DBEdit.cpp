// Keeping the edit box and its field in step.
#include "ui/DBEdit.h"

#include "ui/ErrorGuard.h"

namespace docreg {

namespace {

const int kUnlimitedLength = 32767;

} // namespace

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
    link_.setHandler([this] { showField(); });
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!guard([&] { link_.write(text); }))
            showField();
    });
    showField();
}

void DBEdit::showField() {
    setReadOnly(!link_.canModify());
    setToolTip(isReadOnly() ? link_.limitReason() : QString());
    const FieldDef* def = link_.fieldDef();
    setMaxLength(def && def->kind == FieldKind::Text && def->size > 0 ? def->size : kUnlimitedLength);
    QString value = link_.text();
    if (value != text())
        setText(value);
    // A subject longer than the box reads from its start; setText leaves the cursor, and the view, at its end.
    if (!hasFocus())
        setCursorPosition(0);
}

} // namespace docreg
