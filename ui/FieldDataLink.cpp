// Reading and writing the linked field.
#include "ui/FieldDataLink.h"

#include "ui/FieldFormat.h"

namespace docreg {

// Keeps the index of one named field in step with the dataset and tells the control when to read
// again. Dataset events and the two setters run resolve() before notify(), so the handler finds
// the new binding; fieldDef(), text() and canModify() rest on the index resolve() left. Changes
// the control makes itself pass through quietly(), which holds the handler back meanwhile.
FieldDataLink::FieldDataLink() {
    link_.setHandler([this](DatasetEvent event) {
        if (event == DatasetEvent::Opened || event == DatasetEvent::Closed)
            resolve();
        notify();
    });
}

void FieldDataLink::setDataSource(DataSource* source) {
    link_.setDataSource(source);
    resolve();
    notify();
}

void FieldDataLink::setFieldName(std::string name) {
    fieldName_ = std::move(name);
    resolve();
    notify();
}

void FieldDataLink::resolve() {
    // Closed, unbound or lacking the field, the link holds nullopt, which the readers take as no
    // field.
    field_ = link_.active() ? link_.dataset()->findField(fieldName_) : std::nullopt;
}

void FieldDataLink::notify() {
    if (handler_ && !writing_)
        handler_();
}

const FieldDef* FieldDataLink::fieldDef() const {
    return field_ && link_.active() ? &link_.dataset()->fieldDef(*field_) : nullptr;
}

QString FieldDataLink::text() const {
    const FieldDef* def = fieldDef();
    return def ? editText(*def, link_.dataset()->field(*field_).value()) : QString();
}

bool FieldDataLink::canModify() const {
    return fieldDef() && !link_.dataset()->field(*field_).readOnly();
}

void FieldDataLink::quietly(const std::function<void()>& change) {
    // Entering edit reports the old value; shown in the middle of typing, it would undo the keystroke.
    writing_ = true;
    // The destructor clears the flag even when `change` throws; left set, it would silence the
    // handler from then on.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{writing_};
    change();
}

void FieldDataLink::beginEdit() {
    if (Dataset* data = link_.dataset())
        quietly([data] { data->edit(); });
}

void FieldDataLink::write(const QString& text) {
    Dataset* data = link_.dataset();
    if (!data)
        return; // unbound: the control is read-only and nothing was typed
    quietly([&] {
        data->edit();
        Field field = data->fieldByName(fieldName_);
        field.setString(storeText(field.def(), text));
    });
    // An exception from the change skips this call.
    notify();
}

} // namespace docreg
