// Adding files on disk to a document on the file worker.
#include "ui/FilesAdding.h"

#include "ui/ErrorGuard.h"
#include "ui/FilePages.h"
#include "ui/FileWorker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <fstream>

namespace docreg {
namespace {

/// The clerk at this desk, as the files' "who added" says.
std::string deskUser() {
    QString user = qEnvironmentVariable("USER");
    // Without USER the last part of the home path stands in: /home/desk1 gives "desk1".
    if (user.isEmpty())
        user = QDir::home().dirName();
    return user.toStdString();
}

} // namespace

QStringList localFiles(const QMimeData& data) {
    QStringList paths;
    // Links to anything but local files are skipped, so the list may come back empty.
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

void addFilesInBackground(FileWorker& worker, const DocumentRef& document, const QStringList& paths,
                          std::function<void()> afterEach) {
    // The paths are checked before any job is queued, so one folder among them means that nothing
    // is added.
    for (const QString& path : paths)
        if (!QFileInfo(path).isFile())
            throw std::runtime_error("«" + path.toStdString() + "» — не файл, его нельзя добавить к документу.");
    std::string user = deskUser();
    for (const QString& path : paths) {
        QFileInfo info(path);
        QString name = info.fileName();
        // The job runs after this function has returned, so it holds copies of the path, name and
        // user, and the size measured here.
        worker.run(
            [document, path, name, user, size = info.size()](Connection& connection) {
                std::ifstream content(QFile::encodeName(path).toStdString(), std::ios::binary);
                if (!content)
                    throw std::runtime_error("Не удалось прочитать файл «" + path.toStdString() + "».");
                NewFile file(name.toStdString(), user, size);
                file.pages = pageCount(path, name);
                // Pending puts the file in line for the text reader; a file of a kind without
                // pages is settled from the start.
                file.textState = hasPages(name) ? FileTextState::Pending : FileTextState::None;
                DocumentFiles(connection).add(document, file, content);
            },
            [afterEach](std::exception_ptr failure) {
                // Each file has its own completion, so one that fails does not stop those after
                // it. `afterEach` runs before the failure is rethrown, and so is called for failed
                // files too.
                guard([&] {
                    if (afterEach)
                        afterEach();
                    if (failure)
                        std::rethrow_exception(failure);
                });
            });
    }
}

} // namespace docreg
