// Choosing the writer by format.
#include "sheets/SheetFile.h"

#include "sheets/CsvWriter.h"
#include "sheets/XlsxWriter.h"

namespace docreg {

int64_t writeSheetFile(Report& report, const std::filesystem::path& file, SheetFormat format) {
    return format == SheetFormat::Csv ? writeCsvFile(report, file) : writeXlsxFile(report, file);
}

} // namespace docreg
