// The document schema: the reference lists, the incoming and outgoing registers and their assignments.
#include "store/Schema.h"

#include "db/Text.h"

namespace docreg {
namespace {

/// A column the program's databases have had from the first, required of every database copied or imported.
ColumnDef original(std::string name, FieldKind kind, int size = 0) {
    return {std::move(name), kind, size, true};
}

TableDef referenceTable(std::string name, std::string nameColumn) {
    return TableDef{
        std::move(name),
        {original("number", FieldKind::Counter), original(std::move(nameColumn), FieldKind::Text, kReferenceNameSize)},
        {},
        {},
        {},
        {},
        {}};
}

/// The columns both registers share, with the one column where they differ before `IsDo`.
std::vector<ColumnDef> registerColumns(ColumnDef related) {
    return {original("number", FieldKind::Counter),      original("date_control", FieldKind::DateTime),
            original("date_priem", FieldKind::DateTime), original("id_type_1", FieldKind::Integer),
            original("id_type", FieldKind::Integer),     original("id_source", FieldKind::Integer),
            original("id_palce", FieldKind::Integer),    original("tema", FieldKind::Text, 50),
            original("descr", FieldKind::Memo),          std::move(related),
            original("IsDo", FieldKind::Boolean)};
}

} // namespace

const std::vector<TableDef>& documentSchema() {
    static const std::vector<TableDef> tables = {
        referenceTable("nosit", "name"),
        referenceTable("type_doc", "name"),
        referenceTable("source", "name"),
        referenceTable("place", "name"),
        referenceTable("makers", "FIO"),
        TableDef{"vhod", registerColumns(original("on_vihod", FieldKind::Text, 50)), {}, {}, {}, {}, {"IsDo"}},
        TableDef{"vihod", registerColumns(original("id_vhod", FieldKind::Integer)), {}, {}, {}, {}, {"IsDo"}},
        // date_done came later: a database without it, an old Jet file say, is copied all the same.
        TableDef{"VhodMakers",
                 {original("number", FieldKind::Counter),
                  original("id_vhod", FieldKind::Integer),
                  original("id_makers", FieldKind::Integer),
                  original("date2", FieldKind::DateTime),
                  original("IsDo", FieldKind::Boolean),
                  {"date_done", FieldKind::DateTime}},
                 "vhod",
                 "id_vhod",
                 {"id_vhod"},
                 "date_done",
                 {}},
        TableDef{"VihodMakers",
                 {original("number", FieldKind::Counter),
                  original("id_makers", FieldKind::Integer),
                  original("date2", FieldKind::DateTime),
                  original("IsDo", FieldKind::Boolean),
                  original("id_vihod", FieldKind::Integer),
                  {"date_done", FieldKind::DateTime}},
                 "vihod",
                 "id_vihod",
                 {"id_vihod"},
                 "date_done",
                 {}},
    };
    return tables;
}

std::string keyIndexName(const TableDef& table) {
    if (table.keyIndexColumns.empty())
        return {};
    std::string name = table.name + "_number";
    for (const std::string& column : table.keyIndexColumns)
        name += "_" + column;
    return name;
}

std::string schemaSpelling(std::string_view table, std::string_view column) {
    for (const TableDef& def : documentSchema())
        if (equalsIgnoreCase(def.name, table))
            for (const ColumnDef& known : def.columns)
                if (equalsIgnoreCase(known.name, column))
                    return known.name;
    return std::string(column);
}

} // namespace docreg
