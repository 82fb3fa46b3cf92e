// A dataset's fields: their definitions, the table column of each data field, the lookups, the key and the labels.
#pragma once

#include "dataset/FieldDef.h"
#include "dataset/Lookup.h"
#include "dataset/Snapshot.h"
#include "dataset/StatementWriter.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

class Connection;

/// The data fields are the table's columns, in field order (the snapshot's columns); a lookup field has no column
/// and reads through the dataset it looks into.
class DatasetFields {
public:
    /// Without fields, the dataset's fields are taken from its table at the open.
    void set(std::vector<FieldDef> fields, const std::string& table);
    void setColumnSpelling(std::function<std::string(std::string_view column)> spelling) {
        columnSpelling_ = std::move(spelling);
    }
    /// The column rows are found by: an integer counter, unique, in whose order the rows are kept.
    void setKeyField(std::string name) { keyName_ = std::move(name); }
    const std::string& keyFieldName() const { return keyName_; }
    void setLabels(std::map<std::string, std::string> labels) { labels_ = std::move(labels); }
    /// The caption the user knows a field by, from its name in any case; its name when it has none.
    std::string label(int field) const;

    /// At the open of the dataset `dataset` over `table`: takes the table's columns when no fields were set, and
    /// checks the key field and the lookups, naming the dataset in the error.
    void prepare(Connection& connection, const std::string& table, const std::string& dataset);

    int count() const { return static_cast<int>(fields_.size()); }
    const FieldDef& def(int field) const { return fields_[field]; }
    /// Matched without regard to case.
    std::optional<int> find(std::string_view name) const;
    /// The lookup of a lookup field whose key field is a data field; nothing otherwise.
    const std::optional<Lookup>& lookup(int field) const { return lookups_[field]; }
    /// The field's column among the data fields, or -1 for a lookup.
    int column(int field) const { return columnOfField_[field]; }
    /// The data fields, in column order.
    const std::vector<int>& dataFields() const { return fieldOfColumn_; }
    /// The key field's index, or -1 before the first open.
    int key() const { return key_; }
    /// The statements over every column.
    const StatementWriter& statements() const { return statements_; }

    /// The value of `field` in `row` of `rows`, a lookup read through.
    Value valueAt(const Snapshot& rows, size_t row, int field) const {
        if (const std::optional<Lookup>& lookup = lookups_[field])
            return lookup->resultFor(rows.valueAt(row, columnOfField_[lookup->keyField()]));
        return rows.valueAt(row, columnOfField_[field]);
    }

private:
    void resolve(const std::string& table);

    std::vector<FieldDef> fields_;
    bool fromTable_ = false;
    std::function<std::string(std::string_view column)> columnSpelling_;
    std::string keyName_;
    std::map<std::string, std::string> labels_;
    std::vector<int> columnOfField_;
    std::vector<int> fieldOfColumn_;
    std::vector<std::optional<Lookup>> lookups_;
    int key_ = -1;
    StatementWriter statements_;
};

} // namespace docreg
