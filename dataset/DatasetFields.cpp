// A dataset's fields: taken from the table or as set, their columns and lookups resolved, checked at the open.
#include "dataset/DatasetFields.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Text.h"

namespace docreg {

// Turns a field list into what the rest of a dataset works with: the column of each data field,
// the field of each column, the resolved lookups and the SQL writer. resolve rebuilds these
// together so that their indexes agree, first when fields are set and again in prepare at an open.
// prepare then checks the key and the lookups, and key_ gets its index only there.
void DatasetFields::set(std::vector<FieldDef> fields, const std::string& table) {
    fields_ = std::move(fields);
    fromTable_ = false;
    resolve(table);
}

// Searched one by one because the map's own search would heed case. An index outside the fields
// throws std::out_of_range.
std::string DatasetFields::label(int field) const {
    const std::string& name = fields_.at(field).name;
    for (const auto& [labelled, label] : labels_)
        if (equalsIgnoreCase(labelled, name))
            return label;
    return name;
}

std::optional<int> DatasetFields::find(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (equalsIgnoreCase(fields_[i].name, name))
            return static_cast<int>(i);
    return std::nullopt;
}

// With ID, a lookup and CITY as the fields, columnOfField_ becomes 0, -1, 1 and fieldOfColumn_
// becomes 0, 2.
void DatasetFields::resolve(const std::string& table) {
    columnOfField_.assign(fields_.size(), -1);
    fieldOfColumn_.clear();
    lookups_.assign(fields_.size(), std::nullopt);
    std::vector<std::string> columns;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef& def = fields_[i];
        if (def.isLookup) {
            // valueAt reads a lookup's key by its column, so the key must be a data field. A
            // lookup failing this stays empty, with no error until prepare.
            if (auto key = find(def.lookup.keyField); key && !fields_[*key].isLookup)
                lookups_[i].emplace(def.lookup, *key);
            continue;
        }
        columnOfField_[i] = static_cast<int>(fieldOfColumn_.size());
        fieldOfColumn_.push_back(static_cast<int>(i));
        columns.push_back(def.name);
    }
    statements_ = StatementWriter(table, std::move(columns), keyName_);
}

void DatasetFields::prepare(Connection& connection, const std::string& table, const std::string& dataset) {
    // Fields taken from the table are read again at each open; fields given through set are kept.
    if (fields_.empty() || fromTable_) {
        std::vector<FieldDef> fields;
        for (const ColumnInfo& column : connection.tableColumns(table))
            fields.push_back(FieldDef::column(columnSpelling_ ? columnSpelling_(column.name) : column.name, column.kind,
                                              column.size));
        fields_ = std::move(fields);
        fromTable_ = true;
    }
    if (keyName_.empty())
        throw DatabaseError(dataset + ": no key field is set; a dataset finds its rows by the integer counter its "
                                      "setKeyField names.");
    // Needed even after set: the key name may have been given since, and the columns may just have
    // been read.
    resolve(table);
    auto key = find(keyName_);
    if (!key || fields_[*key].isLookup)
        throw DatabaseError(dataset + ": the table " + table + " has no key column '" + keyName_ + "'");
    key_ = *key;
    // Rows are found by their key as an integer; a key of another kind would be read as integers it does not hold.
    if (!storedAsInteger(fields_[key_].kind) || fields_[key_].kind == FieldKind::Boolean)
        throw DatabaseError(dataset + ": the key column '" + keyName_ + "' of the table " + table + " is of the kind " +
                            std::string(fieldKindName(fields_[key_].kind)) + "; it must be an integer counter.");
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef& def = fields_[i];
        if (def.isLookup && (!def.lookup.dataset || !lookups_[i]))
            throw DatabaseError(dataset + ": lookup field '" + def.name + "' has no key field '" + def.lookup.keyField +
                                "'");
    }
}

} // namespace docreg
