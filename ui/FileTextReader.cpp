// Reading the files' text on the worker, one file and one page at a time.
#include "ui/FileTextReader.h"

#include "capture/TextRecognition.h"
#include "store/DocumentFiles.h"
#include "store/FileExport.h"
#include "store/FileRefusal.h"
#include "store/Unit3.h"
#include "ui/ErrorGuard.h"
#include "ui/FilePages.h"
#include "ui/FileWorker.h"
#include "ui/PageImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

namespace docreg {
namespace {

// Works through the files awaiting text as a chain of jobs, one at a time. readNext() queues a job
// that copies a file's content to a temporary folder, reads its pages and records text and state
// in its row; the job's completion, back on the reader's thread, calls readNext() again at once if
// a file was found, or starts the idle timer if there was none or the job failed. The recorded
// state is what takes a file out of the queue.
constexpr int kIdleMilliseconds = 3000;
constexpr int kScanDotsPerInch = 300;

/// The file's text, page after page: the text layer where the page has one, else what is recognised on it.
QString readText(const QString& path, const QString& name, int pages) {
    QStringList texts;
    for (int page = 0; page < pages; ++page) {
        // Trimmed before the test, so a text layer of nothing but spaces still sends the page to
        // recognition.
        QString text = pageText(path, name, page).trimmed();
        if (text.isEmpty())
            text = QString::fromStdString(recognisedText(greyPageOf(pageImage(path, name, page, kScanDotsPerInch))));
        texts << text;
    }
    return texts.join(QLatin1Char('\n'));
}

} // namespace

FileTextReader::FileTextReader(TDM& dm, QObject* parent)
    : QObject(parent), dm_(dm),
      worker_(std::make_unique<FileWorker>([&dm] { return dm.ADOConnection1.connectionString(); })),
      idle_(new QTimer(this)) {
    // Single-shot, so the next look is timed from the end of the last job and cannot overlap it.
    idle_->setSingleShot(true);
    idle_->setInterval(kIdleMilliseconds);
    connect(idle_, &QTimer::timeout, this, &FileTextReader::readNext);
    // The first read waits for the event loop, after the constructor has returned.
    QTimer::singleShot(0, this, &FileTextReader::readNext);
}

FileTextReader::~FileTextReader() = default;

bool FileTextReader::reading() const {
    return worker_->pending() > 0;
}

void FileTextReader::readNext() {
    if (!dm_.ADOConnection1.connected()) {
        idle_->start();
        return;
    }
    // Both closures share this flag: the job sets it on the worker's thread, and the completion
    // reads it once the job is over.
    auto found = std::make_shared<bool>(false);
    worker_->run(
        [found](Connection& connection) {
            DocumentFiles files(connection);
            std::optional<StoredFile> file = files.nextPendingText();
            if (!file)
                return;
            *found = true;
            // The folder and the copy in it are deleted on leaving the job, by return or by
            // exception.
            QTemporaryDir folder;
            QString name = QString::fromStdString(file->name);
            // Of the stored name, the suffix alone goes into the path on disk; the page functions
            // get the full name separately to tell the kind of file.
            QString path = QDir(folder.path()).filePath(QStringLiteral("content.") + QFileInfo(name).suffix());
            try {
                writeFileOut(files, file->id, QFile::encodeName(path).toStdString());
            } catch (const FileRefusal& refusal) {
                // Removed meanwhile, or damaged: nothing to read.
                if (refusal.kind() != FileRefusalKind::NoFile)
                    files.setText(file->id, "", FileTextState::None, std::nullopt);
                // `found` is already true, so the reader goes straight on to the next file.
                return;
            }
            std::optional<int> pages = pageCount(path, name);
            if (!pages) {
                files.setText(file->id, "", FileTextState::None, std::nullopt);
                return;
            }
            try {
                files.setText(file->id, readText(path, name, *pages).toStdString(), FileTextState::Done, pages);
            } catch (...) {
                // Said once, in the error box; the file is not tried again.
                files.setText(file->id, "", FileTextState::None, pages);
                // Passed on only after the state is stored, so the completion can report the
                // failure without the file coming up again.
                throw;
            }
        },
        [this, found](std::exception_ptr failure) {
            if (failure) {
                guard([&] { std::rethrow_exception(failure); });
                // Waits instead of going on at once, so a failure that repeats, such as a lost
                // connection, does not run in a tight loop.
                idle_->start();
            } else if (*found) {
                readNext();
            } else {
                idle_->start();
            }
        });
}

} // namespace docreg
