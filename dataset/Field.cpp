// Converting field values between their stored form, text and the C++ types.
#include "dataset/Field.h"

#include "dataset/Dataset.h"
#include "db/DatabaseError.h"
#include "db/Text.h"

#include <climits>

namespace docreg {

// Converts field values between their stored form and text, integers, Booleans and dates. Reads
// start from value(), which asks the dataset for the current row, and interpret the result by its
// form and the field's kind. The typed setters convert first and then meet in setValue(); text for
// a lookup instead goes to the dataset's setLookupValue(). The handle keeps no value, so each read
// asks the dataset again. When text is set that does not fit the field's kind, a DatabaseError is
// thrown before the dataset is touched.
std::optional<bool> booleanFromText(std::string_view text) {
    if (equalsIgnoreCase(text, "true") || text == "1" || equalsIgnoreCase(text, "yes"))
        return true;
    if (equalsIgnoreCase(text, "false") || text == "0" || equalsIgnoreCase(text, "no"))
        return false;
    return std::nullopt;
}

const FieldDef& Field::def() const {
    return dataset_->fieldDef(index_);
}

bool Field::readOnly() const {
    const FieldDef& d = def();
    if (d.readOnly)
        return true;
    if (d.isLookup) {
        auto key = dataset_->lookupKeyField(index_);
        // A lookup whose key field cannot be found has nowhere to write, so it counts as
        // read-only.
        return !key || dataset_->fieldDef(*key).readOnly;
    }
    return false;
}

Value Field::value() const {
    return dataset_->currentValue(index_);
}

std::string Field::asString() const {
    Value v = value();
    // Tested before NULL, so an unset Boolean reads "False" and not an empty text.
    if (kind() == FieldKind::Boolean)
        return asBoolean() ? "True" : "False";
    if (v.isNull())
        return {};
    if (v.isInteger())
        return std::to_string(v.asInteger());
    // Text that does not parse as a date falls through and is shown as it is stored.
    if (kind() == FieldKind::DateTime)
        if (auto date = DateTime::parse(v.asText()))
            return date->toIsoString();
    return v.asText();
}

int64_t Field::asInteger() const {
    Value v = value();
    // NULL and a stored 0 both read as 0; a caller that must tell them apart asks isNull().
    if (v.isNull())
        return 0;
    if (v.isInteger())
        return v.asInteger();
    if (auto number = parseInteger(v.asText()))
        return *number;
    throw DatabaseError("'" + v.asText() + "' is not a valid integer value for field '" + name() + "'.");
}

bool Field::asBoolean() const {
    Value v = value();
    if (v.isNull())
        return false;
    // Any number but 0 is true, so 1 and -1 read alike.
    if (v.isInteger())
        return v.asInteger() != 0;
    if (auto flag = booleanFromText(v.asText()))
        return *flag;
    throw DatabaseError("'" + v.asText() + "' is not a valid Boolean value for field '" + name() + "'.");
}

void Field::setString(std::string_view text) {
    // Must come before the switch: kind() describes the value shown, while the write has to reach
    // the key field. Empty text is passed on as NULL.
    if (isLookup()) {
        dataset_->setLookupValue(index_, text.empty() ? Value() : Value::text(std::string(text)));
        return;
    }
    switch (kind()) {
    case FieldKind::Counter:
    case FieldKind::Integer: {
        if (text.empty())
            return clear();
        auto number = parseInteger(text);
        if (!number)
            throw DatabaseError("'" + std::string(text) + "' is not a valid integer value for field '" + name() + "'.");
        // Goes through setInteger() so that typed numbers meet the same range check.
        return setInteger(*number);
    }
    case FieldKind::Boolean: {
        if (text.empty())
            return clear();
        auto flag = booleanFromText(text);
        if (!flag)
            throw DatabaseError("'" + std::string(text) + "' is not a valid Boolean value for field '" + name() + "'.");
        return setBoolean(*flag);
    }
    case FieldKind::DateTime: {
        if (text.empty())
            return clear();
        auto date = DateTime::parse(text);
        if (!date)
            throw DatabaseError("'" + std::string(text) + "' is not a valid date for field '" + name() + "'.");
        return setDateTime(*date);
    }
    case FieldKind::Text:
    case FieldKind::Memo:
        return setValue(Value::text(std::string(text)));
    }
}

void Field::setInteger(int64_t value) {
    switch (kind()) {
    case FieldKind::Boolean:
        // Reduced to 0 or 1, so 5 is stored as 1.
        return setValue(Value::integer(value != 0));
    case FieldKind::Text:
    case FieldKind::Memo:
        return setValue(Value::text(std::to_string(value)));
    case FieldKind::DateTime:
        throw DatabaseError("Field '" + name() + "' takes a date, not an integer.");
    case FieldKind::Counter:
    case FieldKind::Integer:
        // Both bounds are allowed: 2147483647 is stored, 2147483648 throws.
        if (value < INT32_MIN || value > INT32_MAX)
            throw DatabaseError(std::to_string(value) + " is out of range for field '" + name() + "'.");
        return setValue(Value::integer(value));
    }
}

void Field::setBoolean(bool value) {
    // Text fields get the spelling that asString() shows for Booleans and booleanFromText() reads
    // back.
    if (kind() == FieldKind::Text || kind() == FieldKind::Memo)
        return setValue(Value::text(value ? "True" : "False"));
    setValue(Value::integer(value ? 1 : 0));
}

void Field::setDateTime(const DateTime& value) {
    setValue(Value::text(value.toIsoString()));
}

void Field::clear() {
    setValue(Value());
}

// The common end of the typed setters. It converts nothing, so a direct caller supplies the stored
// form itself.
void Field::setValue(const Value& value) {
    dataset_->setFieldValue(index_, value);
}

void Field::revert() {
    dataset_->revertFieldValue(index_);
}

} // namespace docreg
