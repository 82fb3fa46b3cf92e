// The date format of the tool's reports: the session's, as the C library reads it.
#pragma once

#include "reports/DateFormat.h"

namespace docreg::tool {

/// The date format (`D_FMT`) of the region LC_ALL, LC_TIME or LANG names, the first of them set. Where none names
/// a region (unset, C or POSIX), the region is not installed, or its format names months, the Russian one.
DateFormat sessionDateFormat();

} // namespace docreg::tool
