// Choosing the writer by format.
#include "sheets/SheetFile.h"

#include "db/Text.h"
#include "sheets/CsvWriter.h"
#include "sheets/XlsxWriter.h"

namespace docreg {

std::optional<SheetFormat> sheetFormatOf(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (equalsIgnoreCase(extension, ".csv"))
        return SheetFormat::Csv;
    if (equalsIgnoreCase(extension, ".xlsx"))
        return SheetFormat::Xlsx;
    return std::nullopt;
}

int64_t writeSheetFile(Report& report, const std::filesystem::path& file, SheetFormat format) {
    return format == SheetFormat::Csv ? writeCsvFile(report, file) : writeXlsxFile(report, file);
}

} // namespace docreg
