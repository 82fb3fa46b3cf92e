// Each executor's load: open assignments, how many of them are on overdue documents, and how many were done in
// a period.
#pragma once

#include "db/Connection.h"
#include "reports/Report.h"

namespace docreg {

/// A span of whole days, both ends included.
struct ReportPeriod {
    DateTime from;
    DateTime to;

    /// The calendar month `day` falls in: the default period.
    static ReportPeriod monthOf(const DateTime& day);
};

/// One row per executor, by name, then a row "Итого" of the sums: open assignments on either register as of
/// `today`, those of them whose document is overdue (as the overdue report has it), and assignments marked done
/// within `period`, by the done date the database stamped. A period that ends before it begins is an error. Its
/// title, dates and that error are written in `dates`.
Report executorLoadReport(Connection& connection, const DateTime& today, const ReportPeriod& period,
                          const DateFormat& dates = DateFormat::russian());

} // namespace docreg
