// The tables and columns the program keeps its documents in, described once for every engine: the DDL, the
// transfer, the data module's datasets, the windows' column titles, the messages and the reports all read it.
#pragma once

#include "db/FieldKind.h"

#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// What the data module's dataset of the table makes of a column.
enum class ColumnUse {
    Field,          ///< a field, saved as typed
    Recomputed,     ///< a field that only the recompute of the done mark sets (see FieldDef::recomputed)
    KeptByDatabase, ///< no field: the database's own triggers keep it
};

struct ColumnDef {
    std::string name;
    FieldKind kind;
    int size = 0; ///< characters, for Text columns
    /// Every database of the program has the column, old Jet files included, so a copy or an import requires it of
    /// its source. A column added later is not required: where a source lacks it, the copy leaves it to its default.
    bool required = false;
    /// How the windows title the column and the messages name it; empty where the user never meets it.
    std::string caption = {};
    /// A report's title for the column where it is not the caption.
    std::string reportCaption = {};
    ColumnUse use = ColumnUse::Field;
    /// The schema version that added the column to its table (see kSchemaVersion).
    int addedIn = 1;
};

/// A field of the table's dataset that shows `resultColumn` of the row of `table` whose key `number` this table's
/// `keyColumn` holds; setting it writes that key. It has the captions of its key column.
struct LookupColumnDef {
    std::string name;
    FieldKind kind = FieldKind::Text;
    int size = 0; ///< characters, for Text
    std::string keyColumn = {};
    std::string table = {};
    std::string resultColumn = {};
    /// The column the field follows among the dataset's fields.
    std::string after = {};
};

struct TableDef {
    std::string name;
    /// The schema version that added the table. A table added later is not required of a source to copy or import.
    int addedIn = 1;
    std::vector<ColumnDef> columns = {}; ///< in stored order; the first is the counter key `number`
    /// The lookups of the table's dataset, in their order among the fields that follow one column.
    std::vector<LookupColumnDef> lookups = {};
    /// The table's dataset takes its fields from the columns the database has at each open, in the kinds it reports
    /// (a reference list: its key checked for a counter, and any column the office added shown too).
    bool fieldsFromDatabase = false;
    /// For an assignment table: the register whose deleted documents take their assignments with them,
    /// and the column here that holds the document's number.
    std::string ownerTable = {};
    std::string ownerColumn = {};
    /// Columns that get an index (the assignment tables' document column, read on every change of document).
    std::vector<std::string> indexedColumns = {};
    /// For an assignment table: the column the database itself stamps with the date and time the done mark `IsDo`
    /// turned true, and clears when it turns false again. Empty where the table has none.
    std::string doneDateColumn = {};
    /// For a register: the columns an index holds beside the key, for what a register reads of every row (its
    /// done mark). Far smaller than the table, it lets the rows be counted and read without reading the table.
    std::vector<std::string> keyIndexColumns = {};
    /// Whether the history records the table's changes: the documents, their assignments and the reference lists,
    /// not the numbering's rules and counters, whose every move would otherwise stand beside each registration.
    bool keepsHistory = true;
};

/// The name of the table's index of the key with keyIndexColumns ("vhod_number_IsDo"); empty when it has none.
std::string keyIndexName(const TableDef& table);

/// The tables: the reference lists (the five of the first version, then the access marks and the nomenclature of
/// cases), the two registers and their two assignment tables.
const std::vector<TableDef>& documentSchema();
/// The tables of the schema that the given schema version has, for the upgrade steps of that version.
std::vector<TableDef> schemaTablesOf(int version);

/// The table of the schema named exactly `name`; an error when there is none.
const TableDef& tableOfSchema(std::string_view name);
/// The column of `table` named exactly `name`; an error when there is none.
const ColumnDef& columnOfSchema(const TableDef& table, std::string_view name);

/// The schema's spelling of a column of one of its tables ("fio" -> "FIO"), or `column` as given.
std::string schemaSpelling(std::string_view table, std::string_view column);
/// The spelling of a column of `table`, or `column` as given.
std::string schemaSpelling(const TableDef& table, std::string_view column);

/// The column that gives the caption of `field` of the table's dataset: the field's own column, or a lookup's key
/// column. An error when the table has no such field.
const ColumnDef& captionColumn(const TableDef& table, std::string_view field);
/// How the windows title `field` of the dataset of the schema's `table`.
const std::string& fieldCaption(std::string_view table, std::string_view field);
/// How a report titles it: its report caption, or its caption where it has none.
const std::string& reportCaption(std::string_view table, std::string_view field);

/// Width of the reference lists' name columns.
inline constexpr int kReferenceNameSize = 100;
/// Width of a register's registration index ("Вх-2026/0153").
inline constexpr int kRegIndexSize = 50;
/// The schema version that added the registration card's fields, its reference lists and the numbering rules.
inline constexpr int kCardFieldsVersion = 5;

} // namespace docreg
