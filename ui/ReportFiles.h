// The file types a report is saved as, as the save dialog offers them.
#pragma once

#include "sheets/SheetFile.h"

#include <QString>

namespace docreg {

QString pdfFilter();
QString xlsxFilter();
QString csvFilter();

/// The spreadsheet format a chosen filter names: CSV for csvFilter(), XLSX otherwise.
SheetFormat sheetFormatOfFilter(const QString& filter);

} // namespace docreg
