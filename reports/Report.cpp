// Reading report rows and writing report cells.
#include "reports/Report.h"

#include "db/Connection.h"

#include <charconv>

namespace docreg {
namespace {

// Brings rows from a query, a table already read or rows held in memory through one interface, and
// turns their cells into text. A source gives rows one at a time through next(), or packed into a
// RowBlock by nextRows(), which here is built on next(). readReportCell makes a cell from a result
// column and normalizes dates on the way in. appendReportCellText and appendBlockCellText write
// cells out, and the two must agree on the text of the same cell.
class QueryRows final : public ReportRows {
public:
    QueryRows(std::unique_ptr<ResultSet> result, std::function<void(ResultSet&, std::vector<Value>&)> convert)
        : result_(std::move(result)), convert_(std::move(convert)) {}

    bool next(std::vector<Value>& row) override {
        if (!result_->next())
            return false;
        // The row still holds the previous row's cells here, so convert has to set every cell,
        // empty ones included.
        convert_(*result_, row);
        return true;
    }

private:
    std::unique_ptr<ResultSet> result_;
    std::function<void(ResultSet&, std::vector<Value>&)> convert_;
};

/// The rows of a table already read.
class TableRows final : public ReportRows {
public:
    explicit TableRows(const std::vector<std::vector<Value>>& rows) : rows_(rows) {}
    bool next(std::vector<Value>& row) override {
        // The position stays at the end once reached, so further calls keep giving false.
        if (next_ == rows_.size())
            return false;
        row = rows_[next_++];
        return true;
    }

private:
    const std::vector<std::vector<Value>>& rows_;
    size_t next_ = 0;
};

/// Rows made in memory, which the report keeps.
class HeldRows final : public ReportRows {
public:
    explicit HeldRows(std::vector<std::vector<Value>> rows) : rows_(std::move(rows)), reader_(rows_) {}
    bool next(std::vector<Value>& row) override { return reader_.next(row); }

private:
    // Declared before the reader, which keeps a reference to it and so must be built after it.
    std::vector<std::vector<Value>> rows_;
    TableRows reader_;
};

} // namespace

std::unique_ptr<ReportRows> heldRows(std::vector<std::vector<Value>> rows) {
    return std::make_unique<HeldRows>(std::move(rows));
}

Report reportOf(const ReportTable& table) {
    // The heading is copied, but the rows are only referred to. Each report made this way has its
    // own position, so one table can be read several times.
    return Report{table.name, table.title, table.columns, std::make_unique<TableRows>(table.rows), table.dates};
}

ReportTable windowColumns(const ReportTable& table) {
    // Indexes of the columns kept: with inWindow true, false, true they are 0 and 2, and a row a,
    // b, c becomes a, c. Every row must have a cell for each column, since the indexes are applied
    // to it unchecked.
    std::vector<size_t> shown;
    for (size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].inWindow)
            shown.push_back(i);
    ReportTable window{table.name, table.title, {}, {}, table.dates};
    for (size_t i : shown)
        window.columns.push_back(table.columns[i]);
    window.rows.reserve(table.rows.size());
    for (const std::vector<Value>& row : table.rows) {
        std::vector<Value>& cells = window.rows.emplace_back();
        for (size_t i : shown)
            cells.push_back(row[i]);
    }
    return window;
}

ReportTable readAll(Report report) {
    ReportTable table{
        std::move(report.name), std::move(report.title), std::move(report.columns), {}, std::move(report.dates)};
    std::vector<Value> row;
    // The row is copied, not moved, so that next() can reuse the memory of its cells.
    while (report.rows->next(row))
        table.rows.push_back(row);
    return table;
}

std::unique_ptr<ReportRows> queryRows(std::unique_ptr<ResultSet> result,
                                      std::function<void(ResultSet& result, std::vector<Value>& row)> convert) {
    return std::make_unique<QueryRows>(std::move(result), std::move(convert));
}

std::string reportCellText(const Value& cell, ReportCellKind kind, const DateFormat& dates) {
    std::string text;
    appendReportCellText(text, cell, kind, dates);
    return text;
}

namespace {

void appendInteger(std::string& out, int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room. No terminating zero is written; the end pointer bounds the text.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

} // namespace

void appendReportCellText(std::string& out, const Value& cell, ReportCellKind kind, const DateFormat& dates) {
    // The cell's own type is tested before the column's kind, so an integer in a date column is
    // written as its digits. Text in a date column that does not parse falls through and is
    // written unchanged.
    if (cell.isInteger()) {
        appendInteger(out, cell.asInteger());
        return;
    }
    if (!cell.isText())
        return;
    if (kind == ReportCellKind::Date)
        if (auto date = DateTime::parse(cell.asText())) {
            dates.append(out, *date);
            return;
        }
    out += cell.asText();
}

void appendBlockCellText(std::string& out, const BlockCell& cell, const DateFormat& dates) {
    switch (cell.type) {
    case BlockCellType::Null:
        return;
    case BlockCellType::Integer:
        appendInteger(out, cell.integer);
        return;
    case BlockCellType::Text:
        out += cell.text;
        return;
    case BlockCellType::Date:
        // Text that does not parse adds nothing here, unlike in appendReportCellText. nextRows
        // keeps the two alike by storing such text as Text, not Date.
        if (auto date = DateTime::parse(cell.text))
            dates.append(out, *date);
        return;
    }
}

size_t ReportRows::nextRows(RowBlock& block, const std::vector<ReportColumn>& columns, size_t rows) {
    block.clear(columns.size());
    std::vector<Value> row;
    size_t read = 0;
    // The limit is tested before next() is called; the other way round, a row would be read and
    // lost whenever the block is full.
    for (; read < rows && next(row); ++read) {
        // Cells are appended without row marks, and the block counts its rows by dividing by the
        // number of columns, so each row must have exactly one cell per column.
        for (size_t i = 0; i < row.size(); ++i) {
            const Value& cell = row[i];
            if (cell.isInteger())
                block.addInteger(cell.asInteger());
            else if (!cell.isText())
                block.addNull();
            // A date cell's text that is no date shows as it is.
            else if (columns[i].kind == ReportCellKind::Date && DateTime::parse(cell.asText()))
                block.addStoredDate(cell.asText());
            else
                block.addText(cell.asText());
        }
    }
    return read;
}

void readReportCell(ResultSet& result, int column, ReportCellKind kind, Value& cell) {
    if (result.isNull(column)) {
        cell = Value();
        return;
    }
    switch (kind) {
    case ReportCellKind::Integer:
        cell = Value::integer(result.integerAt(column));
        return;
    case ReportCellKind::Date: {
        std::string_view text = result.textAt(column);
        // A date without a time of day, the usual case, is in its normal form already.
        if (text.size() == std::string_view("yyyy-mm-dd").size() && DateTime::parse(text)) {
            cell.assignText(text);
            return;
        }
        // Everything else, such as a date with a time of day, goes through normalizedDate; an
        // empty result from it makes the cell NULL.
        std::string date = normalizedDate(text);
        cell = date.empty() ? Value() : Value::text(std::move(date));
        return;
    }
    case ReportCellKind::Text:
        cell.assignText(result.textAt(column));
        return;
    }
}

namespace {

Value cellOf(ResultSet& result, int column, ReportCellKind kind) {
    Value cell;
    readReportCell(result, column, kind, cell);
    return cell;
}

} // namespace

Value dateCell(ResultSet& result, int column) {
    return cellOf(result, column, ReportCellKind::Date);
}

Value textCell(ResultSet& result, int column) {
    return cellOf(result, column, ReportCellKind::Text);
}

Value integerCell(ResultSet& result, int column) {
    return cellOf(result, column, ReportCellKind::Integer);
}

} // namespace docreg
