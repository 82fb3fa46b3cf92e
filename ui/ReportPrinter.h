// A report on paper or in a PDF: pages of a table whose column titles head every page.
#pragma once

#include "reports/Report.h"

#include <QPageLayout>
#include <QString>

#include <functional>

class QPagedPaintDevice;

namespace docreg {

/// A4 landscape with 10 mm margins, the layout reports print in unless the user chooses another.
QPageLayout reportPageLayout();

/// Lays `table` out on the pages of `device`, in the page layout the device has: the title above the
/// first page's rows, the column titles on top of every page, each cell's text wrapped within its column (numbers
/// to the right), columns as wide as their content or, when the page is too narrow for that, shared out so that
/// narrow ones keep their width; "Страница N из M" at the foot of each page. Returns the number of pages. An error
/// when the device cannot be painted on. `rowPainted`, where given, is called after each row; what it throws stops
/// the painting there, and a printer's job is then dropped, not printed.
int printReport(const ReportTable& table, QPagedPaintDevice& device, const std::function<void()>& rowPainted = {});

/// The report as a PDF file in reportPageLayout(), replacing `file` only once complete; returns the pages.
int saveReportPdf(const ReportTable& table, const QString& file);

} // namespace docreg
