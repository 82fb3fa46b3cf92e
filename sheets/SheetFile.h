// Saving a report in the spreadsheet format the user chose.
#pragma once

#include "workflow/Report.h"

#include <filesystem>
#include <optional>

namespace docreg {

enum class SheetFormat { Csv, Xlsx };

/// The format a file name's extension names (".csv", ".xlsx", in any case), or none.
std::optional<SheetFormat> sheetFormatOf(const std::filesystem::path& file);

/// Writes the report into `file` in that format (see writeCsvFile, writeXlsxFile); returns the rows written.
int64_t writeSheetFile(Report& report, const std::filesystem::path& file, SheetFormat format);

} // namespace docreg
