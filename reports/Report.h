// What every report is: a heading, typed columns and rows read once from the database, in a form that the
// windows, the printer and the file writers all take.
#pragma once

#include "db/DateTime.h"
#include "db/Value.h"
#include "reports/DateFormat.h"
#include "reports/RowBlock.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

class ResultSet;

enum class ReportCellKind {
    Text,
    Integer,
    Date, ///< ISO text, "yyyy-mm-dd[ hh:mm:ss]"; shown in the report's date format
};

struct ReportColumn {
    std::string title;
    ReportCellKind kind = ReportCellKind::Text;
    /// False for a column that the files and the terminal carry but a report window and its print do not show, so
    /// that a window keeps the columns it always had.
    bool inWindow = true;
};

/// A report's rows, read once from first to last: a report of a million rows never holds them all.
class ReportRows {
public:
    virtual ~ReportRows() = default;
    /// Makes `row` the next row, one cell per column (NULL for an empty one); false after the last row.
    virtual bool next(std::vector<Value>& row) = 0;
    /// Clears `block` and fills it with up to `rows` next rows, their cells as next() gives them and shown as
    /// appendReportCellText shows them in `columns`; returns the number of rows. Fewer than `rows` once the last row
    /// is read, and then no more calls, as after next() gave false. By default from next(); a reader of a million rows
    /// does it without a Value per cell.
    virtual size_t nextRows(RowBlock& block, const std::vector<ReportColumn>& columns, size_t rows);
};

/// Its rows read from the connection the report was made on, which must outlive it.
struct Report {
    std::string name;  ///< short, for a sheet, a window or a file name: "Просроченные документы"
    std::string title; ///< the heading, with its date or period
    std::vector<ReportColumn> columns;
    std::unique_ptr<ReportRows> rows;
    DateFormat dates = DateFormat::russian(); ///< of its title and its date cells, wherever it is written
};

/// A report with all its rows read, for a window or the terminal.
struct ReportTable {
    std::string name;
    std::string title;
    std::vector<ReportColumn> columns;
    std::vector<std::vector<Value>> rows;
    DateFormat dates = DateFormat::russian();
};

/// The table with only the columns a report window shows.
ReportTable windowColumns(const ReportTable& table);

/// Reads every row of `report`.
ReportTable readAll(Report report);
/// The report again, its rows read from `table`, which must outlive it: to save what a window shows.
Report reportOf(const ReportTable& table);

/// Rows made in memory, held by the result.
std::unique_ptr<ReportRows> heldRows(std::vector<std::vector<Value>> rows);

/// Rows of one query, each row made from the result's current row by `convert`.
std::unique_ptr<ReportRows> queryRows(std::unique_ptr<ResultSet> result,
                                      std::function<void(ResultSet& result, std::vector<Value>& row)> convert);

/// A cell of any kind as text: dates in `dates` (the time of day left out), integers in decimal, "" for NULL.
std::string reportCellText(const Value& cell, ReportCellKind kind, const DateFormat& dates);
/// The same, appended to `out`: for writers of a million cells.
void appendReportCellText(std::string& out, const Value& cell, ReportCellKind kind, const DateFormat& dates);

/// A block's cell as text, as appendReportCellText writes the cell it was read from.
void appendBlockCellText(std::string& out, const BlockCell& cell, const DateFormat& dates);

/// A stored date-time read from a result: normalized ISO text, or NULL when empty or not a date.
Value dateCell(ResultSet& result, int column);
Value textCell(ResultSet& result, int column);
Value integerCell(ResultSet& result, int column);
/// The cell of `kind` read into `cell` as dateCell, textCell and integerCell read it, in the memory of the text
/// `cell` held before: for readers of a million rows.
void readReportCell(ResultSet& result, int column, ReportCellKind kind, Value& cell);

} // namespace docreg
