// Qt's own texts (the file dialogs' buttons, the edit boxes' context menus) in the language of the windows.
#pragma once

#include <QLocale>

#include <memory>

class QCoreApplication;
class QTranslator;

namespace docreg {

/// Qt's translation into `locale`'s language from the system's Qt translations (Debian's qt6-translations-l10n),
/// or null where there is none.
std::unique_ptr<QTranslator> qtTranslation(const QLocale& locale);

/// Installs into `application`, which keeps it, Qt's translation for the windows' language: the default locale,
/// which useOfficeLocale() makes Russian where the session names none.
void useQtTranslation(QCoreApplication& application);

} // namespace docreg
