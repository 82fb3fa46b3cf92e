// A report as an Excel workbook, its sheet made row by row and deflated in pieces as it goes, so a million rows
// take no more memory than ten.
#pragma once

#include "reports/Report.h"

#include <filesystem>

namespace docreg {

/// The most rows a sheet holds below its title row.
inline constexpr int64_t kXlsxMaxRows = 1048575;

/// One sheet named after the report: the column titles in bold as a frozen first row with a filter, dates as
/// date cells shown in the report's date format, numbers as numbers, each column as wide as its longest value. `file`
/// is replaced only once the whole workbook is written; a report of more than kXlsxMaxRows rows is an error. Returns
/// the number of rows written.
int64_t writeXlsxFile(Report& report, const std::filesystem::path& file);

} // namespace docreg
