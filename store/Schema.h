// The tables and columns the program keeps its documents in, described once for every engine.
#pragma once

#include "FieldKind.h"

#include <string>
#include <vector>

namespace docreg {

struct ColumnDef {
    std::string name;
    FieldKind kind;
    int size = 0; ///< characters, for Text columns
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
};

/// The nine tables: five reference lists, the two registers and their two assignment tables.
const std::vector<TableDef>& documentSchema();

/// Width of the reference lists' name columns.
inline constexpr int kReferenceNameSize = 100;

} // namespace docreg
