// The overdue documents of both registers: not done, their control date passed.
#pragma once

#include "db/Connection.h"
#include "reports/Report.h"

namespace docreg {

/// Every document of either register that is not done and whose control date is before `today`, oldest
/// control date first (then incoming before outgoing, then by number): its register, number, control date,
/// subject, sender, the executors whose assignments are still open (in the order they were given) and the
/// days it is overdue; then its registration index, for the files alone (see ReportColumn::inWindow). Its title and
/// dates are written in `dates`.
Report overdueReport(Connection& connection, const DateTime& today, const DateFormat& dates = DateFormat::russian());

} // namespace docreg
