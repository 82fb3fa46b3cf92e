// The database tool looked up as the reader of old Jet files.
#include "ui/JetFileReader.h"

#include "jet/JetReaderProcess.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace docreg {

std::vector<std::string> jetFileReader() {
    const QString tool = QStringLiteral("docreg-db");
    // Installed, the two programs lie in one folder; run from elsewhere, the tool may be on PATH.
    QString found = QStandardPaths::findExecutable(tool, {QCoreApplication::applicationDirPath()});
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(tool);
    if (found.isEmpty())
        return {};
    return {found.toStdString(), kJetReaderCommandName};
}

} // namespace docreg
