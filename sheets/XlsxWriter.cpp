// The workbook, its one sheet and the cell formats.
#include "sheets/XlsxWriter.h"

#include "db/Text.h"
#include "sheets/OutputFile.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

namespace docreg {
namespace {

// Column widths in characters of the default font: room for the content, not a sheet of empty margins.
constexpr double kWidthPadding = 2;
constexpr size_t kMaxWidth = 60;
// A date with two-digit day and month, as wide as a date in its format gets.
const DateTime kWidestDate{2000, 12, 28};
// A sheet's name: at most 31 characters, none of these.
constexpr size_t kMaxSheetName = 31;
constexpr std::string_view kForbiddenInSheetName = "[]:*?/\\";

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

std::string sheetName(const std::string& name) {
    std::string result;
    size_t characters = 0;
    for (size_t i = 0; i < name.size() && characters < kMaxSheetName;) {
        size_t length = 1;
        auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0xF0)
            length = 4;
        else if (byte >= 0xE0)
            length = 3;
        else if (byte >= 0xC0)
            length = 2;
        std::string character = name.substr(i, length);
        result += kForbiddenInSheetName.find(character) == std::string_view::npos || length > 1 ? character : "_";
        i += length;
        ++characters;
    }
    return result.empty() ? "Лист1" : result;
}

class Sheet {
public:
    Sheet(const std::filesystem::path& file, const std::string& temporary, const Report& report) : file_(file) {
        tmpdir_ = file.parent_path().empty() ? std::string(".") : file.parent_path().string();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // Beside the file rather than in /tmp, which may live in memory.
        options.tmpdir = tmpdir_.data();
        workbook_.reset(workbook_new_opt(temporary.c_str(), &options));
        if (!workbook_)
            failWriting(file_, "не удалось создать книгу");
        properties_.title = const_cast<char*>(report.title.c_str());
        check(workbook_set_properties(workbook_.get(), &properties_));
        sheet_ = workbook_add_worksheet(workbook_.get(), sheetName(report.name).c_str());
        if (!sheet_)
            failWriting(file_, "не удалось создать лист");
        bold_ = workbook_add_format(workbook_.get());
        format_set_bold(bold_);
        date_ = workbook_add_format(workbook_.get());
        format_set_num_format(date_, report.dates.spreadsheetFormat().c_str());
        dateWidth_ = utf8Length(report.dates.text(kWidestDate));
    }

    void check(lxw_error error) const {
        if (error != LXW_NO_ERROR)
            failWriting(file_, lxw_strerror(error));
    }

    void writeTitles(const std::vector<ReportColumn>& columns) {
        widths_.resize(columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            check(worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(i), columns[i].title.c_str(), bold_));
            widths_[i] = utf8Length(columns[i].title);
        }
    }

    void writeCell(lxw_row_t row, size_t column, const Value& cell, ReportCellKind kind) {
        auto col = static_cast<lxw_col_t>(column);
        if (cell.isNull())
            return;
        if (kind == ReportCellKind::Date && cell.isText()) {
            if (auto date = DateTime::parse(cell.asText())) {
                lxw_datetime moment{date->year, date->month,  date->day,
                                    date->hour, date->minute, static_cast<double>(date->second)};
                check(worksheet_write_datetime(sheet_, row, col, &moment, date_));
                widths_[column] = std::max(widths_[column], dateWidth_);
                return;
            }
        }
        if (cell.isInteger()) {
            check(worksheet_write_number(sheet_, row, col, static_cast<double>(cell.asInteger()), nullptr));
            widths_[column] = std::max(widths_[column], std::to_string(cell.asInteger()).size());
            return;
        }
        check(worksheet_write_string(sheet_, row, col, cell.asText().c_str(), nullptr));
        widths_[column] = std::max(widths_[column], utf8Length(cell.asText()));
    }

    void finish(int64_t rows) {
        auto lastColumn = static_cast<lxw_col_t>(widths_.empty() ? 0 : widths_.size() - 1);
        for (size_t i = 0; i < widths_.size(); ++i)
            check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i),
                                       static_cast<double>(std::min(widths_[i], kMaxWidth)) + kWidthPadding, nullptr));
        worksheet_freeze_panes(sheet_, 1, 0);
        check(worksheet_autofilter(sheet_, 0, 0, static_cast<lxw_row_t>(rows), lastColumn));
        lxw_error closed = workbook_close(workbook_.release());
        check(closed);
    }

private:
    std::filesystem::path file_;
    std::string tmpdir_;
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook_;
    lxw_doc_properties properties_{};
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* date_ = nullptr;
    size_t dateWidth_ = 0;
    std::vector<size_t> widths_;
};

} // namespace

int64_t writeXlsxFile(Report& report, const std::filesystem::path& file) {
    OutputFile output(file);
    int64_t rows = 0;
    {
        Sheet sheet(file, output.temporary().string(), report);
        sheet.writeTitles(report.columns);
        std::vector<Value> row;
        while (report.rows->next(row)) {
            if (rows == kXlsxMaxRows)
                failWriting(file, "лист Excel вмещает не более " + std::to_string(kXlsxMaxRows) +
                                      " строк, а в отчёте их больше; сохраните его в CSV");
            ++rows;
            for (size_t i = 0; i < row.size(); ++i)
                sheet.writeCell(static_cast<lxw_row_t>(rows), i, row[i], report.columns[i].kind);
        }
        sheet.finish(rows);
    }
    output.commit();
    return rows;
}

} // namespace docreg
