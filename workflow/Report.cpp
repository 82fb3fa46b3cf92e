// Reading report rows and writing report cells.
#include "workflow/Report.h"

#include "db/Connection.h"

#include <cstdio>

namespace docreg {
namespace {

class QueryRows final : public ReportRows {
public:
    // Takes over the result set, which therefore lives exactly as long as the rows being read from
    // it.
    QueryRows(std::unique_ptr<ResultSet> result, std::function<void(ResultSet&, std::vector<Value>&)> convert)
        : result_(std::move(result)), convert_(std::move(convert)) {}

    bool next(std::vector<Value>& row) override {
        if (!result_->next())
            return false;
        // The row may still hold the previous row's cells, as it does when readAll passes the same
        // vector again, so the conversion has to replace them rather than append.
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
        if (next_ == rows_.size())
            return false;
        // Copied, not moved: the table is only borrowed, and another report can be made of it
        // later.
        row = rows_[next_++];
        return true;
    }

private:
    const std::vector<std::vector<Value>>& rows_;
    size_t next_ = 0;
};

} // namespace

// The header parts are copied but the rows are only referred to, so the table must outlive the
// report and must not change while it is read.
Report reportOf(const ReportTable& table) {
    return Report{table.name, table.title, table.notes, table.columns, std::make_unique<TableRows>(table.rows)};
}

ReportTable readAll(Report report) {
    ReportTable table{
        std::move(report.name), std::move(report.title), std::move(report.notes), std::move(report.columns), {}};
    std::vector<Value> row;
    // One vector serves as the buffer for every row, hence the copy into the table.
    while (report.rows->next(row))
        table.rows.push_back(row);
    return table;
}

std::unique_ptr<ReportRows> queryRows(std::unique_ptr<ResultSet> result,
                                      std::function<void(ResultSet& result, std::vector<Value>& row)> convert) {
    return std::make_unique<QueryRows>(std::move(result), std::move(convert));
}

std::string reportDate(const DateTime& date) {
    // Day, month and four-digit year take 10 characters and the terminator, so 5 March 2026 gives
    // 05.03.2026; snprintf would cut anything longer than 15.
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", date.day, date.month, date.year);
    return text;
}

std::string reportDateText(const Value& cell) {
    if (!cell.isText())
        return {};
    // Text that does not parse as a date is shown as it stands instead of being lost.
    auto date = DateTime::parse(cell.asText());
    return date ? reportDate(*date) : cell.asText();
}

std::string reportCellText(const Value& cell, ReportCellKind kind) {
    // The kind is decided before the value's type, so an integer in a date column comes out empty.
    // In other columns whatever is neither integer nor text, null included, is empty too.
    if (kind == ReportCellKind::Date)
        return reportDateText(cell);
    if (cell.isInteger())
        return std::to_string(cell.asInteger());
    return cell.isText() ? cell.asText() : std::string();
}

Value dateCell(ResultSet& result, int column) {
    if (result.isNull(column))
        return {};
    // A text from which no date can be made becomes a null cell, the same as a null column.
    std::string date = normalizedDate(result.textAt(column));
    return date.empty() ? Value() : Value::text(std::move(date));
}

Value textCell(ResultSet& result, int column) {
    return result.isNull(column) ? Value() : Value::text(std::string(result.textAt(column)));
}

Value integerCell(ResultSet& result, int column) {
    return result.isNull(column) ? Value() : Value::integer(result.integerAt(column));
}

} // namespace docreg
