// The document schema: the reference lists, the incoming and outgoing registers and their assignments.
#include "Schema.h"

namespace docreg {
namespace {

TableDef referenceTable(std::string name, std::string nameColumn) {
    return TableDef{std::move(name),
                    {{"number", FieldKind::Counter}, {std::move(nameColumn), FieldKind::Text, kReferenceNameSize}},
                    {},
                    {},
                    {}};
}

} // namespace

const std::vector<TableDef>& documentSchema() {
    static const std::vector<TableDef> tables = {
        referenceTable("nosit", "name"),
        referenceTable("type_doc", "name"),
        referenceTable("source", "name"),
        referenceTable("place", "name"),
        referenceTable("makers", "FIO"),
        TableDef{"vhod",
                 {{"number", FieldKind::Counter},
                  {"date_control", FieldKind::DateTime},
                  {"date_priem", FieldKind::DateTime},
                  {"id_type_1", FieldKind::Integer},
                  {"id_type", FieldKind::Integer},
                  {"id_source", FieldKind::Integer},
                  {"id_palce", FieldKind::Integer},
                  {"tema", FieldKind::Text, 50},
                  {"descr", FieldKind::Memo},
                  {"on_vihod", FieldKind::Text, 50},
                  {"IsDo", FieldKind::Boolean}},
                 {},
                 {},
                 {}},
        TableDef{"vihod",
                 {{"number", FieldKind::Counter},
                  {"date_control", FieldKind::DateTime},
                  {"date_priem", FieldKind::DateTime},
                  {"id_type_1", FieldKind::Integer},
                  {"id_type", FieldKind::Integer},
                  {"id_source", FieldKind::Integer},
                  {"id_palce", FieldKind::Integer},
                  {"tema", FieldKind::Text, 50},
                  {"descr", FieldKind::Memo},
                  {"id_vhod", FieldKind::Integer},
                  {"IsDo", FieldKind::Boolean}},
                 {},
                 {},
                 {}},
        TableDef{"VhodMakers",
                 {{"number", FieldKind::Counter},
                  {"id_vhod", FieldKind::Integer},
                  {"id_makers", FieldKind::Integer},
                  {"date2", FieldKind::DateTime},
                  {"IsDo", FieldKind::Boolean}},
                 "vhod",
                 "id_vhod",
                 {"id_vhod"}},
        TableDef{"VihodMakers",
                 {{"number", FieldKind::Counter},
                  {"id_makers", FieldKind::Integer},
                  {"date2", FieldKind::DateTime},
                  {"IsDo", FieldKind::Boolean},
                  {"id_vihod", FieldKind::Integer}},
                 "vihod",
                 "id_vihod",
                 {"id_vihod"}},
    };
    return tables;
}

} // namespace docreg
