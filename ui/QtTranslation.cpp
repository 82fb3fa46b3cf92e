// Finding and installing Qt's translation.
#include "ui/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace docreg {

std::unique_ptr<QTranslator> qtTranslation(const QLocale& locale) {
    auto translator = std::make_unique<QTranslator>();
    // "qt" gathers Qt's modules' catalogues (qtbase and the rest) under one name.
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}

void useQtTranslation(QCoreApplication& application) {
    if (std::unique_ptr<QTranslator> translator = qtTranslation(QLocale())) {
        QCoreApplication::installTranslator(translator.get());
        translator.release()->setParent(&application);
    }
}

} // namespace docreg
