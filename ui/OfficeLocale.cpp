// Choosing the windows' regional conventions.
#include "ui/OfficeLocale.h"

namespace docreg {

QLocale officeLocale(const QLocale& system) {
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Russian, QLocale::Russia);
    return system;
}

void useOfficeLocale() {
    QLocale::setDefault(officeLocale(QLocale::system()));
}

} // namespace docreg
