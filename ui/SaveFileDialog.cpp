// The file dialog, or the installed answerer in its place.
#include "ui/SaveFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace docreg {
namespace {

SaveFileDialog::Answerer& answerer() {
    static SaveFileDialog::Answerer instance;
    return instance;
}

/// "Книга Excel (*.xlsx)" -> "xlsx".
QString extensionOf(const QString& filter) {
    QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

SaveFileDialog::Answer SaveFileDialog::ask(QWidget* parent, const Request& request) {
    Answer answer;
    if (answerer()) {
        answer = answerer()(request);
    } else {
        QString filter = request.filters.value(0);
        answer.file = QFileDialog::getSaveFileName(parent, request.caption, request.suggestedFile,
                                                   request.filters.join(QStringLiteral(";;")), &filter);
        answer.filter = filter;
    }
    if (answer.file.isEmpty())
        return answer;
    // A name typed with the extension of another type on offer asks for that type.
    QString typed = QFileInfo(answer.file).suffix();
    for (const QString& offered : request.filters)
        if (!typed.isEmpty() && extensionOf(offered).compare(typed, Qt::CaseInsensitive) == 0) {
            answer.filter = offered;
            return answer;
        }
    QString extension = extensionOf(answer.filter);
    if (!extension.isEmpty() && QFileInfo(answer.file).suffix().compare(extension, Qt::CaseInsensitive) != 0)
        answer.file += QLatin1Char('.') + extension;
    return answer;
}

void SaveFileDialog::setAnswerer(Answerer replacement) {
    answerer() = std::move(replacement);
}

} // namespace docreg
