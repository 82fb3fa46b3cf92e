// The document schema: the reference lists, the incoming and outgoing registers and their assignments.
#include "store/Schema.h"

#include "db/Text.h"

namespace docreg {
namespace {

TableDef referenceTable(std::string name, std::string nameColumn) {
    return TableDef{std::move(name),
                    {{"number", FieldKind::Counter}, {std::move(nameColumn), FieldKind::Text, kReferenceNameSize}},
                    {},
                    {},
                    {},
                    {}};
}

/// The columns both registers share, with the one column where they differ before `IsDo`.
std::vector<ColumnDef> registerColumns(ColumnDef related) {
    return {{"number", FieldKind::Counter},      {"date_control", FieldKind::DateTime},
            {"date_priem", FieldKind::DateTime}, {"id_type_1", FieldKind::Integer},
            {"id_type", FieldKind::Integer},     {"id_source", FieldKind::Integer},
            {"id_palce", FieldKind::Integer},    {"tema", FieldKind::Text, 50},
            {"descr", FieldKind::Memo},          std::move(related),
            {"IsDo", FieldKind::Boolean}};
}

} // namespace

const std::vector<TableDef>& documentSchema() {
    static const std::vector<TableDef> tables = {
        referenceTable("nosit", "name"),
        referenceTable("type_doc", "name"),
        referenceTable("source", "name"),
        referenceTable("place", "name"),
        referenceTable("makers", "FIO"),
        TableDef{"vhod", registerColumns({"on_vihod", FieldKind::Text, 50}), {}, {}, {}, {}},
        TableDef{"vihod", registerColumns({"id_vhod", FieldKind::Integer}), {}, {}, {}, {}},
        TableDef{"VhodMakers",
                 {{"number", FieldKind::Counter},
                  {"id_vhod", FieldKind::Integer},
                  {"id_makers", FieldKind::Integer},
                  {"date2", FieldKind::DateTime},
                  {"IsDo", FieldKind::Boolean},
                  {"date_done", FieldKind::DateTime}},
                 "vhod",
                 "id_vhod",
                 {"id_vhod"},
                 "date_done"},
        TableDef{"VihodMakers",
                 {{"number", FieldKind::Counter},
                  {"id_makers", FieldKind::Integer},
                  {"date2", FieldKind::DateTime},
                  {"IsDo", FieldKind::Boolean},
                  {"id_vihod", FieldKind::Integer},
                  {"date_done", FieldKind::DateTime}},
                 "vihod",
                 "id_vihod",
                 {"id_vihod"},
                 "date_done"},
    };
    return tables;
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
