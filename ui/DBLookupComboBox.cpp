// Keeping the lookup drop-down and its key field in step.
#include "ui/DBLookupComboBox.h"

#include "ui/ErrorGuard.h"

#include <QLineEdit>

namespace docreg {

DBLookupComboBox::DBLookupComboBox(QWidget* parent) : LookupComboBox(parent) {
    link_.setHandler([this](DatasetEvent event) {
        if (event == DatasetEvent::Opened || event == DatasetEvent::Closed)
            resolve();
        showField();
    });
    connect(this, &QComboBox::activated, this, [this] { guard([this] { choose(); }); });
    showField();
}

void DBLookupComboBox::setDataSource(DataSource* source) {
    link_.setDataSource(source);
    resolve();
    showField();
}

void DBLookupComboBox::setDataField(const std::string& name) {
    fieldName_ = name;
    resolve();
    showField();
}

void DBLookupComboBox::resolve() {
    field_ = link_.active() ? link_.dataset()->findField(fieldName_) : std::nullopt;
    readChoices();
}

void DBLookupComboBox::readChoices() {
    if (field_)
        setChoices(LookupChoices(*link_.dataset(), *field_), link_.dataset()->fieldDef(*field_));
    else
        clear();
}

void DBLookupComboBox::focusInEvent(QFocusEvent* event) {
    // The list may have grown or changed at the reference window since the box last read it.
    readChoices();
    showField();
    LookupComboBox::focusInEvent(event);
}

void DBLookupComboBox::showField() {
    Dataset* data = link_.dataset();
    bool shows = field_ && data && data->active() && !data->isEmpty();
    setEnabled(field_.has_value());
    lineEdit()->setReadOnly(!field_);
    if (!shows) {
        setCurrentIndex(-1);
        lineEdit()->clear();
        return;
    }
    int key = *data->lookupKeyField(*field_);
    selectKey(data->field(key).value());
    // A key no choice has (an entry deleted at another desk) still shows the name the dataset read for it.
    if (currentIndex() < 0)
        lineEdit()->setText(QString::fromStdString(data->field(*field_).asString()));
    if (!hasFocus())
        lineEdit()->setCursorPosition(0);
}

void DBLookupComboBox::choose() {
    std::optional<Value> chosen = selectedKey();
    Dataset* data = link_.dataset();
    if (!chosen || !field_ || !data)
        return;
    int key = *data->lookupKeyField(*field_);
    if (*chosen == data->field(key).value())
        return;
    data->edit();
    data->field(key).setValue(*chosen);
}

} // namespace docreg
