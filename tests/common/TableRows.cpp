// Reading a schema table's rows as values.
#include "tests/common/TableRows.h"

#include <stdexcept>

namespace docreg::test {

// Reads a table by its schema definition rather than by what the engine reports, so both engines
// yield the same kinds of values. schemaTable finds the definition, tableRows reads with it, and
// PrintTo makes a mismatch readable.
const TableDef& schemaTable(const std::string& name) {
    for (const TableDef& table : documentSchema())
        if (table.name == name)
            return table;
    throw std::runtime_error("no schema table " + name);
}

Rows tableRows(Connection& connection, const TableDef& table) {
    std::string columns;
    for (const ColumnDef& column : table.columns)
        columns += (columns.empty() ? "" : ", ") + column.name;
    // The columns come in schema order, so index i below means the same column in the definition
    // and in the result.
    auto rows = connection.query("SELECT " + columns + " FROM " + table.name + " ORDER BY number");
    Rows result;
    while (rows->next()) {
        std::vector<Value>& row = result.emplace_back();
        for (size_t i = 0; i < table.columns.size(); ++i) {
            int index = static_cast<int>(i);
            // NULL is tested before the typed reads, so it stays apart from 0 and from empty text.
            if (rows->isNull(index))
                row.emplace_back();
            else if (storedAsInteger(table.columns[i].kind))
                row.push_back(Value::integer(rows->integerAt(index)));
            else
                row.push_back(Value::text(std::string(rows->textAt(index))));
        }
    }
    return result;
}

} // namespace docreg::test

namespace docreg {

// Declared in docreg, not docreg::test, because GoogleTest finds PrintTo through the namespace of
// the value's type.
void PrintTo(const Value& value, std::ostream* out) {
    if (value.isNull())
        *out << "NULL";
    else if (value.isInteger())
        *out << value.asInteger();
    else
        *out << '"' << value.asText() << '"';
}

} // namespace docreg
