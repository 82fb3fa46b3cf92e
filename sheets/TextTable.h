// A report as an aligned text table, for the terminal.
#pragma once

#include "reports/Report.h"

#include <ostream>

namespace docreg {

/// The title, then the columns under their titles, separated by two spaces and a rule of dashes;
/// numbers right-aligned, the rest left-aligned, widths in characters; dates in the table's date format.
void writeTextTable(const ReportTable& table, std::ostream& out);

} // namespace docreg
