// The tables and columns the program keeps its documents in, described once for every engine.
#pragma once

#include "db/FieldKind.h"

#include <string>
#include <string_view>
#include <vector>

namespace docreg {

struct ColumnDef {
    std::string name;
    FieldKind kind;
    int size = 0; ///< characters, for Text columns
    /// Every database of the program has the column, old Jet files included, so a copy or an import requires it of
    /// its source. A column added later is not required: where a source lacks it, the copy leaves it to its default.
    bool required = false;
};

struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns; ///< in stored order; the first is the counter key `number`
    /// For an assignment table: the register whose deleted documents take their assignments with them,
    /// and the column here that holds the document's number.
    std::string ownerTable;
    std::string ownerColumn;
    /// Columns that get an index (the assignment tables' document column, read on every change of document).
    std::vector<std::string> indexedColumns;
    /// For an assignment table: the column the database itself stamps with the date and time the done mark `IsDo`
    /// turned true, and clears when it turns false again. Empty where the table has none.
    std::string doneDateColumn;
    /// For a register: the columns an index holds beside the key, for what a register reads of every row (its
    /// done mark). Far smaller than the table, it lets the rows be counted and read without reading the table.
    std::vector<std::string> keyIndexColumns;
};

/// The name of the table's index of the key with keyIndexColumns ("vhod_number_IsDo"); empty when it has none.
std::string keyIndexName(const TableDef& table);

/// The nine tables: five reference lists, the two registers and their two assignment tables.
const std::vector<TableDef>& documentSchema();

/// The schema's spelling of a column of one of its tables ("fio" -> "FIO"), or `column` as given.
std::string schemaSpelling(std::string_view table, std::string_view column);

/// Width of the reference lists' name columns.
inline constexpr int kReferenceNameSize = 100;

} // namespace docreg
