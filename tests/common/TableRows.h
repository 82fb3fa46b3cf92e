// A table's whole content as values, read the same way on every engine, for comparing databases row by row.
#pragma once

#include "db/Connection.h"
#include "store/Schema.h"

#include <ostream>
#include <vector>

namespace docreg::test {

using Rows = std::vector<std::vector<Value>>;

/// The document schema's table of that name.
const TableDef& schemaTable(const std::string& name);

/// Every row of the schema table in key order: integers (yes/no as 0/1) for the integer kinds, text otherwise.
Rows tableRows(Connection& connection, const TableDef& table);

} // namespace docreg::test

namespace docreg {

/// Prints a value in test messages: NULL, a number, or quoted text.
void PrintTo(const Value& value, std::ostream* out);

} // namespace docreg
