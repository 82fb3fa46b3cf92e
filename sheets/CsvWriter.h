// A report as CSV, as the usual spreadsheet programs open it with Cyrillic intact.
#pragma once

#include "reports/Report.h"

#include <filesystem>
#include <ostream>

namespace docreg {

/// UTF-8 with a byte-order mark, the column titles first, fields separated by ';' and CRLF line ends; a field
/// holding ';', a double quote or a line break is quoted, its quotes doubled (RFC 4180). Dates as text in the report's
/// date format. Returns the number of rows written, the titles not counted.
int64_t writeCsv(Report& report, std::ostream& out);

/// writeCsv into `file`, which is replaced only once the whole report is written.
int64_t writeCsvFile(Report& report, const std::filesystem::path& file);

} // namespace docreg
