// The regional conventions the windows follow: the user's own, or Russian ones where the session has none.
#pragma once

#include <QLocale>

namespace docreg {

/// `system` itself, unless it is the C or POSIX locale (a fresh machine's default, which names no region):
/// then Russian (Russia), the conventions of the office the program is made for.
QLocale officeLocale(const QLocale& system);

/// Makes officeLocale(QLocale::system()) the default of every QLocale and widget created from now on: dates in
/// the grids and boxes, the date dialog's picker and calendar.
void useOfficeLocale();

} // namespace docreg
