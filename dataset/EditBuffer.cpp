// The edit buffer: typing into it, the statements that save it, and why another seat made a save fail.
#include "dataset/EditBuffer.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Text.h"

#include <algorithm>

namespace docreg {

// Holds one row while it is edited or inserted, as three lists indexed by field: the values now,
// the values it started from, and a flag for each field that was set. startEdit or startInsert
// gives the lists their size and must come before a field is read or set; clear empties them
// again. The statements are built from these lists after putting them in column order, which
// leaves the lookups out. When a save goes wrong, the last methods read the database again and
// compare its rows with the buffer.
void EditBuffer::startEdit(std::vector<Value> values) {
    values_ = std::move(values);
    original_ = values_;
    changed_.assign(values_.size(), false);
}

// Every field starts null and unflagged. The mark of an earlier unanswered insert is dropped, so
// that it is not taken for one of this row.
void EditBuffer::startInsert(size_t fieldCount, int position) {
    values_.assign(fieldCount, Value());
    original_ = values_;
    changed_.assign(fieldCount, false);
    insertPosition_ = position;
    unansweredInsertAfter_.reset();
}

// Writes the starting value too and raises no flag, so a preset alone does not make the row
// modified, and revert returns to it. insertedValues still sends it when it is not null.
void EditBuffer::preset(int field, const Value& value) {
    values_[field] = value;
    original_[field] = value;
}

void EditBuffer::clear() {
    values_.clear();
    original_.clear();
    changed_.clear();
    refused_ = false;
    unansweredInsertAfter_.reset();
}

// Goes by the flags, not the values: a field typed back to its old value still counts here, while
// typedChanges leaves it out.
bool EditBuffer::modified() const {
    return std::find(changed_.begin(), changed_.end(), true) != changed_.end();
}

// A lookup follows the key held in the buffer, so a newly typed key shows its result before
// anything is saved.
Value EditBuffer::value(const DatasetFields& fields, int field) const {
    if (const std::optional<Lookup>& lookup = fields.lookup(field))
        return lookup->resultFor(values_[lookup->keyField()]);
    return values_[field];
}

void EditBuffer::set(const FieldDef& def, int field, const Value& value) {
    if (def.readOnly)
        throw DatabaseError("Field '" + def.name + "' cannot be modified");
    // The limit counts characters, not bytes: "Zoë" takes four bytes in UTF-8 but fits a size of
    // 3. A size of 0 sets no limit. The check comes before the assignment, so a refused value
    // leaves the buffer as it was.
    if (value.isText() && def.size > 0 && def.kind == FieldKind::Text) {
        size_t length = utf8Length(value.asText());
        if (length > static_cast<size_t>(def.size))
            throw DatabaseError("The value for field '" + def.name + "' is " + std::to_string(length) +
                                " characters long; at most " + std::to_string(def.size) + " are allowed.");
    }
    values_[field] = value;
    changed_[field] = true;
}

void EditBuffer::revert(int field) {
    values_[field] = original_[field];
    changed_[field] = false;
}

std::vector<std::pair<int, Value>> EditBuffer::typedChanges(const DatasetFields& fields) const {
    std::vector<std::pair<int, Value>> typed;
    for (int field : fields.dataFields())
        if (changed_[field] && values_[field] != original_[field])
            typed.emplace_back(field, values_[field]);
    return typed;
}

std::vector<Value> EditBuffer::columns(const DatasetFields& fields, const std::vector<Value>& values) const {
    std::vector<Value> columns;
    columns.reserve(fields.dataFields().size());
    for (int field : fields.dataFields())
        columns.push_back(values[field]);
    return columns;
}

std::optional<Statement> EditBuffer::update(const DatasetFields& fields, const Value& key) const {
    std::vector<bool> overwritten;
    // Runs parallel to the two column lists passed below, hence the walk over dataFields in the
    // same order.
    for (int field : fields.dataFields())
        overwritten.push_back(fields.def(field).recomputed && changed_[field]);
    return fields.statements().update(key, columns(fields, original_), columns(fields, values_), overwritten);
}

// Numbers the changes by column, where typedChanges numbers them by field: with ID, a lookup and
// CITY, a new CITY is column 1 but field 2. The flags are not asked.
std::vector<std::pair<size_t, Value>> EditBuffer::changedColumns(const DatasetFields& fields) const {
    std::vector<std::pair<size_t, Value>> changed;
    const std::vector<int>& dataFields = fields.dataFields();
    for (size_t column = 0; column < dataFields.size(); ++column)
        if (values_[dataFields[column]] != original_[dataFields[column]])
            changed.emplace_back(column, values_[dataFields[column]]);
    return changed;
}

std::vector<std::optional<Value>> EditBuffer::insertedValues(const DatasetFields& fields) const {
    // The counter is the database's to give; a column neither set nor preset takes its default.
    std::vector<std::optional<Value>> values;
    values.reserve(fields.dataFields().size());
    for (int field : fields.dataFields()) {
        // The flag tells a null set on purpose, which is sent as null, from a field nobody
        // touched, which is left out.
        bool left = fields.def(field).kind == FieldKind::Counter || (!changed_[field] && values_[field].isNull());
        values.push_back(left ? std::nullopt : std::optional<Value>(values_[field]));
    }
    return values;
}

Statement EditBuffer::insert(const DatasetFields& fields) const {
    return fields.statements().insert(insertedValues(fields));
}

namespace {

/// The current row of `rows`, a value per data field, as the buffer holds values.
std::vector<Value> rowValues(const ResultSet& rows, const DatasetFields& fields) {
    std::vector<Value> stored;
    for (size_t column = 0; column < fields.dataFields().size(); ++column) {
        int index = static_cast<int>(column);
        // Null is tested first so that it stays apart from 0 and empty text. Reading by the
        // field's kind lets the comparisons below set integer against integer and text against
        // text.
        stored.push_back(rows.isNull(index) ? Value()
                         : storedAsInteger(fields.def(fields.dataFields()[column]).kind)
                             ? Value::integer(rows.integerAt(index))
                             : Value::text(std::string(rows.textAt(index))));
    }
    return stored;
}

} // namespace

std::optional<std::vector<Value>> EditBuffer::storedRow(Connection& connection, const DatasetFields& fields,
                                                        int64_t key) const {
    Statement select = fields.statements().selectByKey(key);
    auto rows = connection.query(select.sql, select.parameters);
    if (!rows->next())
        return std::nullopt;
    return rowValues(*rows, fields);
}

// Looks for the inserted row among those with a key above lastKey and returns the key of the first
// match. With lastKey 40 and the name "Ada" sent, row 41 holding "Bob" is passed over and row 42
// holding "Ada" gives 42.
std::optional<int64_t> EditBuffer::insertedAfter(Connection& connection, const DatasetFields& fields,
                                                 int64_t lastKey) const {
    const std::vector<std::optional<Value>> inserted = insertedValues(fields);
    const auto& dataFields = fields.dataFields();
    // The key is a data field once prepare has succeeded, so the search finds it.
    const size_t keyColumn = std::find(dataFields.begin(), dataFields.end(), fields.key()) - dataFields.begin();
    Statement newer = fields.statements().selectFrom(lastKey);
    auto rows = connection.query(newer.sql, newer.parameters);
    while (rows->next()) {
        std::vector<Value> stored = rowValues(*rows, fields);
        bool same = true;
        // A column left to the database matches whatever it holds, since the buffer cannot know
        // the counter or default given.
        for (size_t column = 0; column < inserted.size() && same; ++column)
            same = !inserted[column] || *inserted[column] == stored[column];
        if (same)
            return stored[keyColumn].asInteger();
    }
    return std::nullopt;
}

// Builds the error for the caller to throw. The row is read anew, and a field is named only if
// both sides changed it to different values: from 5, typed 7 and stored 9 is named, while stored 5
// or 7 is not. The list stays empty when the other change touched other fields.
DatabaseError EditBuffer::refusedUpdate(Connection& connection, const DatasetFields& fields, int64_t key) const {
    auto stored = storedRow(connection, fields, key);
    if (!stored)
        return DatabaseError::rowDeletedElsewhere();
    std::vector<std::string> both;
    for (size_t column = 0; column < fields.dataFields().size(); ++column) {
        int field = fields.dataFields()[column];
        if (!changed_[field] || values_[field] == original_[field])
            continue;
        // Changed there to what was typed here is no conflict.
        if ((*stored)[column] != original_[field] && (*stored)[column] != values_[field])
            both.push_back(fields.label(field));
    }
    return DatabaseError::rowChangedElsewhere(std::move(both));
}

// Compares just the flagged fields, so changes made elsewhere to other fields do not count against
// it. A row that is gone gives false.
bool EditBuffer::storedAsTyped(Connection& connection, const DatasetFields& fields, int64_t key) const {
    auto stored = storedRow(connection, fields, key);
    if (!stored)
        return false;
    for (size_t column = 0; column < fields.dataFields().size(); ++column) {
        int field = fields.dataFields()[column];
        if (changed_[field] && (*stored)[column] != values_[field])
            return false;
    }
    return true;
}

} // namespace docreg
