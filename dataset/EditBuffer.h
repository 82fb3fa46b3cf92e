// The row being edited or inserted: the values typed, those it started from, which fields changed, where a new
// row shows, and the UPDATE and INSERT that save it.
#pragma once

#include "dataset/DatasetFields.h"
#include "dataset/StatementWriter.h"
#include "db/DatabaseError.h"
#include "db/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace docreg {

class Connection;

/// Values are by field; a lookup field holds nothing of its own and shows through its key field.
class EditBuffer {
public:
    /// An edit of a row read as `values`.
    void startEdit(std::vector<Value> values);
    /// A new row of `fieldCount` fields, shown at display row `position`.
    void startInsert(size_t fieldCount, int position);
    /// A value the row starts from without counting as typed (a new detail row's master key).
    void preset(int field, const Value& value);
    /// Ends the edit: nothing is held, and no save is refused.
    void clear();

    bool modified() const;
    /// The field's typed value, a lookup read through its key field.
    Value value(const DatasetFields& fields, int field) const;
    /// Types `value` into the data field `field`, checked against the field's definition.
    void set(const FieldDef& def, int field, const Value& value);
    /// Back to the value the edit started from.
    void revert(int field);
    int insertPosition() const { return insertPosition_; }

    /// The last save was refused because another seat changed or deleted the row.
    bool refused() const { return refused_; }
    void markRefused() { refused_ = true; }
    /// The data fields typed to another value than the edit started from, with what was typed.
    std::vector<std::pair<int, Value>> typedChanges(const DatasetFields& fields) const;
    /// The value a field had when the edit started.
    const Value& original(int field) const { return original_[field]; }

    /// The UPDATE of the row with `key`, found by the values it was read with; nothing when no column changes.
    std::optional<Statement> update(const DatasetFields& fields, const Value& key) const;
    /// The columns an update set to another value, with their values, for the rows held.
    std::vector<std::pair<size_t, Value>> changedColumns(const DatasetFields& fields) const;
    /// The INSERT of the new row: the counter and the columns neither typed nor preset are left to the database.
    Statement insert(const DatasetFields& fields) const;
    /// Why the update of the row with `key` found no row: another seat changed it (with the captions of the fields
    /// it changed that this edit changes too, to another value) or deleted it. Reads the row as it is now.
    DatabaseError refusedUpdate(Connection& connection, const DatasetFields& fields, int64_t key) const;
    /// Whether the row with `key` holds now what was typed in every field this edit changed: the update is in the
    /// database, whether or not its answer came back. Reads the row as it is now.
    bool storedAsTyped(Connection& connection, const DatasetFields& fields, int64_t key) const;
    /// The key of a row newer than `lastKey` that holds every value the INSERT of this new row writes: the insert
    /// is in the database, whether or not its answer came back; nothing when no such row exists.
    std::optional<int64_t> insertedAfter(Connection& connection, const DatasetFields& fields, int64_t lastKey) const;
    /// An INSERT of this new row whose outcome is unknown, sent when the table's last key was `lastKey`: before it
    /// is sent again, the database is searched for it (insertedAfter), so that the row is never inserted twice.
    void markUnansweredInsert(int64_t lastKey) {
        if (!unansweredInsertAfter_)
            unansweredInsertAfter_ = lastKey;
    }
    std::optional<int64_t> unansweredInsertAfter() const { return unansweredInsertAfter_; }

private:
    /// The row with `key` as the database holds it now, a value per data field; nothing when it is gone.
    std::optional<std::vector<Value>> storedRow(Connection& connection, const DatasetFields& fields, int64_t key) const;

    /// What the INSERT writes, by data column: nothing for the counter and for columns left to their defaults.
    std::vector<std::optional<Value>> insertedValues(const DatasetFields& fields) const;
    /// The buffer's data fields, in column order.
    std::vector<Value> columns(const DatasetFields& fields, const std::vector<Value>& values) const;

    std::vector<Value> values_;
    std::vector<Value> original_;
    std::vector<bool> changed_;
    bool refused_ = false;
    int insertPosition_ = 0;
    std::optional<int64_t> unansweredInsertAfter_;
};

} // namespace docreg
