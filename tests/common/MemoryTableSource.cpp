// Rows of a MemoryTableSource read through the ResultSet interface.
#include "tests/common/MemoryTableSource.h"

#include "db/DatabaseError.h"

namespace docreg::test {
namespace {

// Serves rows kept in memory as if a database had delivered them, with failures and false row
// counts on request. readRows turns the requested column names into indexes and hands them to a
// MemoryRows, which walks the rows of the table in order. MemoryRows refers to the table without
// copying it, so the source must outlive the result and its rows must stay unchanged meanwhile.
class MemoryRows final : public ResultSet {
public:
    MemoryRows(const MemoryTable& table, std::vector<size_t> columns) : table_(table), columns_(std::move(columns)) {}

    int columnCount() const override { return static_cast<int>(columns_.size()); }
    std::string columnName(int column) const override { return table_.columns.at(columns_.at(column)).name; }
    bool next() override {
        // row_ starts at the largest size_t, so the first increment wraps to 0, the first row.
        ++row_;
        // Checked before the end of the rows: with three rows, a failingRow of 3 throws after the
        // last one was read.
        if (table_.failingRow && row_ == *table_.failingRow)
            throw DatabaseError("the test source fails at row " + std::to_string(row_));
        return row_ < table_.rows.size();
    }
    bool isNull(int column) const override { return value(column).isNull(); }
    int64_t integerAt(int column) const override { return value(column).asInteger(); }
    std::string_view textAt(int column) const override {
        const Value& cell = value(column);
        if (cell.isInteger()) {
            // The view needs storage that outlives this call, so the digits go to text_; the next
            // integer read as text overwrites them. A text cell is viewed in the table itself.
            text_ = std::to_string(cell.asInteger());
            return text_;
        }
        return cell.asText();
    }

private:
    // Both lookups are checked: reading before the first next() or after the last row throws
    // std::out_of_range.
    const Value& value(int column) const { return table_.rows.at(row_).at(columns_.at(column)); }

    const MemoryTable& table_;
    std::vector<size_t> columns_;
    size_t row_ = static_cast<size_t>(-1);
    mutable std::string text_;
};

} // namespace

MemoryTable& MemoryTableSource::table(std::string_view name) {
    for (MemoryTable& table : tables_)
        if (table.name == name)
            return table;
    throw DatabaseError("no such table: " + std::string(name));
}

std::vector<std::string> MemoryTableSource::tableNames() {
    std::vector<std::string> names;
    for (const MemoryTable& table : tables_)
        names.push_back(table.name);
    return names;
}

std::vector<ColumnInfo> MemoryTableSource::tableColumns(std::string_view name) {
    return table(name).columns;
}

int64_t MemoryTableSource::rowCount(std::string_view name) {
    const MemoryTable& found = table(name);
    return found.claimedRows.value_or(static_cast<int64_t>(found.rows.size()));
}

// The column name is ignored, since a table holds a single counter.
std::optional<int64_t> MemoryTableSource::counterValue(std::string_view name, std::string_view) {
    return table(name).counter;
}

std::unique_ptr<ResultSet> MemoryTableSource::readRows(std::string_view name, const std::vector<std::string>& columns) {
    const MemoryTable& found = table(name);
    std::vector<size_t> indexes;
    // The requested order is kept: from columns A, B, C a request for C, A gives the indexes 2, 0.
    // Names must match exactly, including case.
    for (const std::string& column : columns) {
        size_t i = 0;
        while (i < found.columns.size() && found.columns[i].name != column)
            ++i;
        if (i == found.columns.size())
            throw DatabaseError("no such column: " + column);
        indexes.push_back(i);
    }
    return std::make_unique<MemoryRows>(found, std::move(indexes));
}

} // namespace docreg::test
