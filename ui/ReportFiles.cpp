// The save dialog's filters for reports.
#include "ui/ReportFiles.h"

namespace docreg {

// Gives the save dialog's filter texts, and finds the sheet format again by comparing the chosen
// filter with the CSV text.
QString pdfFilter() {
    return QStringLiteral("Документ PDF (*.pdf)");
}

QString xlsxFilter() {
    return QStringLiteral("Книга Excel (*.xlsx)");
}

QString csvFilter() {
    return QStringLiteral("Текст CSV (*.csv)");
}

SheetFormat sheetFormatOfFilter(const QString& filter) {
    return filter == csvFilter() ? SheetFormat::Csv : SheetFormat::Xlsx;
}

} // namespace docreg
