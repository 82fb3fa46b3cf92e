// Keeping the memo and its field in step.
#include "ui/DBMemo.h"

#include "ui/ErrorGuard.h"

namespace docreg {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // Tab moves on, as in every other control of the window; a tab character has no place in a document's content.
    setTabChangesFocus(true);
    link_.setHandler([this] { showField(); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (showing_)
            return;
        if (!guard([&] { link_.write(toPlainText()); }))
            showField();
    });
    showField();
}

void DBMemo::showField() {
    setReadOnly(!link_.canModify());
    setToolTip(isReadOnly() ? link_.limitReason() : QString());
    QString value = link_.text();
    // The box keeps line breaks as "\n"; text stored with "\r\n" is the same text.
    if (QString(value).replace(QLatin1String("\r\n"), QLatin1String("\n")) == toPlainText())
        return;
    showing_ = true;
    setPlainText(value);
    showing_ = false;
}

} // namespace docreg
