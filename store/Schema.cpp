// The document schema: the reference lists, the incoming and outgoing registers and their assignments, each table's
// columns with their captions and its dataset's lookups.
#include "store/Schema.h"

#include "db/DatabaseError.h"
#include "db/Text.h"

#include <algorithm>

namespace docreg {
namespace {

using K = FieldKind;

/// A column the program's databases have had from the first, required of every database copied or imported.
ColumnDef original(ColumnDef column) {
    // Only the wrapped columns are demanded of a source. Wrapping a column added by a later
    // version would make copies from older databases fail.
    column.required = true;
    return column;
}

// The size given by the caller is overwritten, so all lists made here have names of 100
// characters. The table keeps addedIn 1 and both columns are required. The access marks and the
// nomenclature came later and have optional columns, which is why they are written out in full
// instead.
TableDef referenceTable(std::string name, ColumnDef nameColumn) {
    nameColumn.size = kReferenceNameSize;
    return {.name = std::move(name),
            .columns = {original({.name = "number", .kind = K::Counter}), original(std::move(nameColumn))},
            .fieldsFromDatabase = true};
}

/// A register's field that shows the name of the reference list entry its key column holds, after the content.
LookupColumnDef nameLookup(LookupColumnDef lookup) {
    // Both members are overwritten whatever the caller set, so a lookup that shows another column
    // or stands elsewhere, such as CaseIndex, can't go through here.
    lookup.resultColumn = "name";
    lookup.after = "descr";
    return lookup;
}

/// The columns both registers share, with the one column where they differ before `IsDo`.
std::vector<ColumnDef> registerColumns(ColumnDef related) {
    // The order is the stored order, and the counter key has to come first. `related` becomes the
    // tenth column: on_vihod for the incoming register, id_vhod for the outgoing one. The names
    // are matched as text by the lookups' keyColumn, so a spelling such as id_palce must be the
    // same in both places.
    return {original({.name = "number", .kind = K::Counter, .caption = "Номер"}),
            original({.name = "date_control", .kind = K::DateTime, .caption = "Дата контроля"}),
            original({.name = "date_priem", .kind = K::DateTime, .caption = "Дата"}),
            original({.name = "id_type_1", .kind = K::Integer, .caption = "Носитель"}),
            original({.name = "id_type", .kind = K::Integer, .caption = "Тип документа"}),
            original({.name = "id_source", .kind = K::Integer, .caption = "Отправитель"}),
            original({.name = "id_palce", .kind = K::Integer, .caption = "Местонахождение"}),
            original({.name = "tema", .kind = K::Text, .size = 50, .caption = "Тема"}),
            original({.name = "descr", .kind = K::Memo, .caption = "Содержание"}), original(std::move(related)),
            // Set from the document's assignments, under the document's lock, by whoever changed them.
            original({.name = "IsDo", .kind = K::Boolean, .caption = "Выполнено", .use = ColumnUse::Recomputed})};
}

/// What the registration card records beyond the first version's columns, in the version that added it.
ColumnDef cardColumn(ColumnDef column) {
    // `required` stays false, so a source without the card is still accepted, and schemaTablesOf
    // leaves the column out for versions below 5.
    column.addedIn = kCardFieldsVersion;
    return column;
}

/// The card's columns of both registers after those of one: who signed, sheets and attachments, the access mark, the
/// case, the resolution, the controller, and the registration index the register's numbering rule gives.
std::vector<ColumnDef> withCardColumns(std::vector<ColumnDef> columns, std::vector<ColumnDef> ownColumns) {
    // The register's own card columns go before the ten common ones. The incoming register thus
    // has 11 + 3 + 10 = 24 columns, the outgoing one 11 + 1 + 10 = 22.
    for (ColumnDef& column : ownColumns)
        columns.push_back(cardColumn(std::move(column)));
    // The elements of an initializer list are const, so the loop takes each by value to have a
    // copy it can move from.
    for (ColumnDef column : {
             ColumnDef{.name = "signed_by", .kind = K::Text, .size = 60, .caption = "Подписал"},
             ColumnDef{.name = "sheets", .kind = K::Integer, .caption = "Листов"},
             ColumnDef{.name = "attachments", .kind = K::Integer, .caption = "Приложений"},
             ColumnDef{.name = "id_access", .kind = K::Integer, .caption = "Гриф доступа"},
             ColumnDef{.name = "id_case", .kind = K::Integer, .caption = "Дело по номенклатуре"},
             ColumnDef{.name = "resolution", .kind = K::Memo, .caption = "Резолюция"},
             ColumnDef{.name = "resolution_author", .kind = K::Text, .size = 60, .caption = "Автор резолюции"},
             ColumnDef{.name = "resolution_date", .kind = K::DateTime, .caption = "Дата резолюции"},
             ColumnDef{.name = "id_controller", .kind = K::Integer, .caption = "Контролёр"},
             ColumnDef{.name = "reg_index", .kind = K::Text, .size = kRegIndexSize, .caption = "Рег. индекс"},
         })
        columns.push_back(cardColumn(std::move(column)));
    return columns;
}

// Four lookups follow the content, in the order given here; the other three each follow their own
// key column. Every keyColumn must name a column of the register: captionColumn throws for a key
// it can't find, and schemaTablesOf drops the lookup.
std::vector<LookupColumnDef> registerLookups() {
    return {nameLookup({.name = "TypeNosit", .size = 20, .keyColumn = "id_type_1", .table = "nosit"}),
            nameLookup({.name = "TypeDocum", .size = 20, .keyColumn = "id_type", .table = "type_doc"}),
            nameLookup({.name = "Source", .size = 40, .keyColumn = "id_source", .table = "source"}),
            nameLookup({.name = "Place", .size = 20, .keyColumn = "id_palce", .table = "place"}),
            {.name = "AccessMark",
             .size = kReferenceNameSize,
             .keyColumn = "id_access",
             .table = "access_mark",
             .resultColumn = "name",
             .after = "id_access"},
            {.name = "CaseIndex",
             .size = 20,
             .keyColumn = "id_case",
             .table = "nomenclature",
             .resultColumn = "case_index",
             .after = "id_case"},
            {.name = "ControllerFIO",
             .size = kReferenceNameSize,
             .keyColumn = "id_controller",
             .table = "makers",
             .resultColumn = "FIO",
             .after = "id_controller"}};
}

/// An assignment's executor by name.
LookupColumnDef makersLookup() {
    // The lookup is placed after the done mark, not beside id_makers. Its caption still comes from
    // id_makers, through captionColumn.
    return {.name = "MakersFIO",
            .kind = K::Text,
            .size = 20,
            .keyColumn = "id_makers",
            .table = "makers",
            .resultColumn = "FIO",
            .after = "IsDo"};
}

// Both assignment tables take this column and the next two from the same functions, so they differ
// only in the name and position of the document column.
ColumnDef executorColumn() {
    return original({.name = "id_makers", .kind = K::Integer, .caption = "ФИО исполнителя"});
}

ColumnDef assignmentDateColumn() {
    return original({.name = "date2", .kind = K::DateTime, .caption = "Дата"});
}

// Unlike the registers' IsDo, this one keeps the default use, a field saved as typed. The
// document's own mark is worked out from these.
ColumnDef assignmentDoneColumn() {
    return original({.name = "IsDo", .kind = K::Boolean, .caption = "Выполнено"});
}

/// The date an assignment was done, which came later: a database without it, an old Jet file say, is copied all
/// the same, and the program works with it as before.
ColumnDef doneDateColumn() {
    // It is deliberately not wrapped in original(). The dataset gets no field for it, so a save
    // doesn't write it; the triggers that addColumnStatements or the schema's rules create fill it
    // in.
    return {.name = "date_done", .kind = K::DateTime, .use = ColumnUse::KeptByDatabase, .addedIn = 2};
}

// Only the outgoing register has id_vhod, so only its list is extended. The kind is Integer
// because the result column is the incoming document's counter, not a name. The list arrives by
// value, which leaves the caller's own untouched.
std::vector<LookupColumnDef> withIncomingLookup(std::vector<LookupColumnDef> lookups) {
    lookups.push_back({.name = "Number2_isx",
                       .kind = K::Integer,
                       .keyColumn = "id_vhod",
                       .table = "vhod",
                       .resultColumn = "number",
                       .after = "id_vhod"});
    return lookups;
}

} // namespace

const std::vector<TableDef>& documentSchema() {
    // Built once, on the first call, and kept until the program ends. The references that
    // tableOfSchema, columnOfSchema and the caption functions give out for these tables rely on
    // that, so the vector must stay const. A table or column added here needs its addedIn set and
    // an upgrade step that makes it, or existing databases will lack it.
    static const std::vector<TableDef> tables = {
        referenceTable("nosit", {.name = "name", .kind = K::Text, .caption = "Название типа носителя"}),
        referenceTable("type_doc", {.name = "name", .kind = K::Text, .caption = "Название типа документа"}),
        referenceTable("source", {.name = "name", .kind = K::Text, .caption = "Имя отправителя"}),
        referenceTable("place", {.name = "name", .kind = K::Text, .caption = "Местонахождение оригинала документа"}),
        referenceTable("makers",
                       {.name = "FIO", .kind = K::Text, .caption = "ФИО исполнителя", .reportCaption = "Исполнитель"}),
        {.name = "access_mark",
         .addedIn = kCardFieldsVersion,
         .columns = {{.name = "number", .kind = K::Counter},
                     {.name = "name", .kind = K::Text, .size = kReferenceNameSize, .caption = "Гриф доступа"}},
         .fieldsFromDatabase = true},
        {.name = "nomenclature",
         .addedIn = kCardFieldsVersion,
         .columns = {{.name = "number", .kind = K::Counter},
                     {.name = "case_index", .kind = K::Text, .size = 20, .caption = "Индекс дела"},
                     {.name = "title", .kind = K::Text, .size = 200, .caption = "Заголовок дела"},
                     {.name = "retention", .kind = K::Text, .size = 50, .caption = "Срок хранения"},
                     {.name = "case_year", .kind = K::Integer, .caption = "Год"}},
         .fieldsFromDatabase = true},
        // Each register's numbering rule, and the last number given in each year (in year 0 where the sequence does
        // not restart): the database fills in the index of every document inserted.
        {.name = "numbering",
         .addedIn = kCardFieldsVersion,
         .columns = {{.name = "number", .kind = K::Counter},
                     {.name = "register_name", .kind = K::Text, .size = 20},
                     {.name = "template", .kind = K::Text, .size = 100, .caption = "Шаблон индекса"},
                     {.name = "pattern", .kind = K::Text, .size = 100},
                     {.name = "padding", .kind = K::Integer},
                     {.name = "yearly", .kind = K::Boolean, .caption = "Каждый год заново"}},
         .keepsHistory = false},
        {.name = "numbering_counter",
         .addedIn = kCardFieldsVersion,
         .columns = {{.name = "number", .kind = K::Counter},
                     {.name = "register_name", .kind = K::Text, .size = 20},
                     {.name = "counter_year", .kind = K::Integer},
                     {.name = "last_value", .kind = K::Integer}},
         .keepsHistory = false},
        {.name = "vhod",
         .columns = withCardColumns(
             registerColumns({.name = "on_vihod", .kind = K::Text, .size = 50, .caption = "На исходящее"}),
             {{.name = "sender_number", .kind = K::Text, .size = 30, .caption = "Исх. № отправителя"},
              {.name = "sender_date", .kind = K::DateTime, .caption = "Исх. дата отправителя"},
              {.name = "attachment_sheets", .kind = K::Integer, .caption = "Листов приложений"}}),
         .lookups = registerLookups(),
         .keyIndexColumns = {"IsDo"}},
        {.name = "vihod",
         .columns = withCardColumns(
             registerColumns({.name = "id_vhod", .kind = K::Integer, .caption = "На входящее"}),
             {{.name = "addressee", .kind = K::Text, .size = kReferenceNameSize, .caption = "Адресат"}}),
         .lookups = withIncomingLookup(registerLookups()),
         .keyIndexColumns = {"IsDo"}},
        {.name = "VhodMakers",
         .columns = {original({.name = "number", .kind = K::Counter}),
                     original({.name = "id_vhod", .kind = K::Integer}), executorColumn(), assignmentDateColumn(),
                     assignmentDoneColumn(), doneDateColumn()},
         .lookups = {makersLookup()},
         .ownerTable = "vhod",
         .ownerColumn = "id_vhod",
         .indexedColumns = {"id_vhod"},
         .doneDateColumn = "date_done"},
        {.name = "VihodMakers",
         .columns = {original({.name = "number", .kind = K::Counter}), executorColumn(), assignmentDateColumn(),
                     assignmentDoneColumn(), original({.name = "id_vihod", .kind = K::Integer}), doneDateColumn()},
         .lookups = {makersLookup()},
         .ownerTable = "vihod",
         .ownerColumn = "id_vihod",
         .indexedColumns = {"id_vihod"},
         .doneDateColumn = "date_done"},
    };
    return tables;
}

// For version 3 this gives nine of the thirteen tables: the two lists and two numbering tables of
// version 5 are left out, and the registers lose their card columns. Version 1 also lacks
// date_done. Only columns and lookups are filtered within a table; its other members are copied as
// they stand today.
std::vector<TableDef> schemaTablesOf(int version) {
    std::vector<TableDef> tables;
    for (const TableDef& table : documentSchema()) {
        if (table.addedIn > version)
            continue;
        // The shared schema is const, so the trimming is done on a copy.
        TableDef then = table;
        std::erase_if(then.columns, [version](const ColumnDef& column) { return column.addedIn > version; });
        // This has to follow the trimming of the columns, because it looks for each key among
        // those left. Below version 5, AccessMark, CaseIndex and ControllerFIO go, since
        // id_access, id_case and id_controller are gone.
        std::erase_if(then.lookups, [&then](const LookupColumnDef& lookup) {
            return std::none_of(then.columns.begin(), then.columns.end(),
                                [&lookup](const ColumnDef& column) { return column.name == lookup.keyColumn; });
        });
        tables.push_back(std::move(then));
    }
    return tables;
}

// The upgrade looks for an existing index by this name. A change to the pattern, or to the order
// of keyIndexColumns, would make it miss the index that older databases already have.
std::string keyIndexName(const TableDef& table) {
    if (table.keyIndexColumns.empty())
        return {};
    std::string name = table.name + "_number";
    for (const std::string& column : table.keyIndexColumns)
        name += "_" + column;
    return name;
}

// The comparison is case-sensitive: "VHOD" throws here, though schemaSpelling would accept it. A
// name that comes from a database should be matched without regard to case instead.
const TableDef& tableOfSchema(std::string_view name) {
    for (const TableDef& table : documentSchema())
        if (table.name == name)
            return table;
    throw DatabaseError("The document schema has no table " + std::string(name));
}

// The result points into `table`, so the caller must keep that table alive; for a table of
// documentSchema() it lasts as long as the program. Lookup names are not columns and throw.
const ColumnDef& columnOfSchema(const TableDef& table, std::string_view name) {
    for (const ColumnDef& column : table.columns)
        if (column.name == name)
            return column;
    throw DatabaseError("The table " + table.name + " has no column " + std::string(name));
}

// The first table that matches settles the answer, even when it lacks the column. An unknown table
// is no error, so names from outside the schema pass through unchanged.
std::string schemaSpelling(std::string_view table, std::string_view column) {
    for (const TableDef& def : documentSchema())
        if (equalsIgnoreCase(def.name, table))
            return schemaSpelling(def, column);
    return std::string(column);
}

std::string schemaSpelling(const TableDef& table, std::string_view column) {
    // Only stored columns are searched: "isdo" becomes "IsDo" for a register, but a lookup's name
    // such as "typedocum" comes back as given.
    for (const ColumnDef& known : table.columns)
        if (equalsIgnoreCase(known.name, column))
            return known.name;
    return std::string(column);
}

// For the incoming register "TypeDocum" leads to id_type and so to "Тип документа". A lookup takes
// the caption of its key column in this table, not that of the result column in the list it reads.
const ColumnDef& captionColumn(const TableDef& table, std::string_view field) {
    for (const LookupColumnDef& lookup : table.lookups)
        if (lookup.name == field)
            return columnOfSchema(table, lookup.keyColumn);
    return columnOfSchema(table, field);
}

// The reference stays valid because the table belongs to the static schema. A column without a
// caption, such as date_done, gives an empty string, while an unknown table or field throws.
const std::string& fieldCaption(std::string_view table, std::string_view field) {
    return captionColumn(tableOfSchema(table), field).caption;
}

const std::string& reportCaption(std::string_view table, std::string_view field) {
    const ColumnDef& column = captionColumn(tableOfSchema(table), field);
    // FIO of `makers` gives "Исполнитель" here and "ФИО исполнителя" in a window. MakersFIO of an
    // assignment table gives "ФИО исполнителя" in both, because its key id_makers has no report
    // caption of its own.
    return column.reportCaption.empty() ? column.caption : column.reportCaption;
}

} // namespace docreg
