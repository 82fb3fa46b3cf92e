// Saving a report in the spreadsheet format the user chose.
#pragma once

#include "reports/Report.h"

#include <filesystem>

namespace docreg {

enum class SheetFormat { Csv, Xlsx };

/// Writes the report into `file` in that format (see writeCsvFile, writeXlsxFile); returns the rows written.
int64_t writeSheetFile(Report& report, const std::filesystem::path& file, SheetFormat format);

} // namespace docreg
