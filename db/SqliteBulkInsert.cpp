// Rows appended to a SQLite table through one prepared INSERT.
#include "db/SqliteBulkInsert.h"

namespace docreg {
namespace {

// Runs one prepared INSERT per row: columns a and b of table t give "INSERT INTO t (a, b) VALUES
// (?, ?)", whose marks addRow() binds in column order.
std::string insertStatement(std::string_view table, const std::vector<std::string>& columns) {
    std::string names, marks;
    for (const std::string& column : columns) {
        names += (names.empty() ? "" : ", ") + column;
        marks += marks.empty() ? "?" : ", ?";
    }
    return "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + marks + ")";
}

} // namespace

SqliteBulkInsert::SqliteBulkInsert(sqlite3* db, std::string_view table, const std::vector<std::string>& columns)
    : statement_(db, insertStatement(table, columns), nullptr) {}

void SqliteBulkInsert::addRow(const std::vector<Value>& values) {
    statement_.bind(values);
    statement_.step();
    // A statement that has been stepped takes new values only after a reset, so the next addRow()
    // depends on this.
    sqlite3_reset(statement_.get());
}

} // namespace docreg
