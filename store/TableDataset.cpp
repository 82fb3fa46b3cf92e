// A table's dataset from its description: data fields from its columns, lookups placed after the column each
// follows, captions by field.
#include "store/TableDataset.h"

#include "dataset/Dataset.h"

#include <map>

namespace docreg {
namespace {

/// The caption of every field that has one, by the field's name.
std::map<std::string, std::string> fieldCaptions(const TableDef& table) {
    std::map<std::string, std::string> captions;
    auto add = [&](const std::string& field) {
        if (const std::string& caption = captionColumn(table, field).caption; !caption.empty())
            captions[field] = caption;
    };
    for (const ColumnDef& column : table.columns)
        add(column.name);
    for (const LookupColumnDef& lookup : table.lookups)
        add(lookup.name);
    return captions;
}

} // namespace

std::vector<FieldDef> tableFields(const TableDef& table,
                                  const std::function<Dataset&(std::string_view table)>& datasetOf) {
    for (const LookupColumnDef& lookup : table.lookups) {
        columnOfSchema(table, lookup.keyColumn);
        columnOfSchema(table, lookup.after);
    }
    std::vector<FieldDef> fields;
    for (const ColumnDef& column : table.columns) {
        if (column.use != ColumnUse::KeptByDatabase) {
            FieldDef field = FieldDef::column(column.name, column.kind, column.size);
            field.recomputed = column.use == ColumnUse::Recomputed;
            fields.push_back(std::move(field));
        }
        for (const LookupColumnDef& lookup : table.lookups)
            if (lookup.after == column.name)
                // Every table is looked up by its counter key.
                fields.push_back(
                    FieldDef::lookupField(lookup.name, lookup.kind, lookup.size,
                                          {lookup.keyColumn, &datasetOf(lookup.table), "number", lookup.resultColumn}));
    }
    return fields;
}

void describeDataset(Dataset& dataset, const TableDef& table,
                     const std::function<Dataset&(std::string_view table)>& datasetOf) {
    dataset.setKeyField(table.columns.front().name);
    dataset.setColumnSpelling([&table](std::string_view column) { return schemaSpelling(table, column); });
    if (!table.fieldsFromDatabase)
        dataset.setFields(tableFields(table, datasetOf));
    // As the windows title their columns; a key field as the lookup that shows it.
    dataset.setFieldLabels(fieldCaptions(table));
    // A register may hold a million documents: what every row is needed for is its number and its done mark (the
    // not-done filter), which its key index holds; the rest is read a page at a time as it is shown.
    if (!table.keyIndexColumns.empty())
        dataset.setPagedReading(table.keyIndexColumns);
}

} // namespace docreg
