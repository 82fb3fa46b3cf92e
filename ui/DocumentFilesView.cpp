// The files tab: its list, preview, buttons, drops and pastes, with the content work on the file worker.
#include "ui/DocumentFilesView.h"

#include "store/FileExport.h"
#include "store/FileNames.h"
#include "store/Unit3.h"
#include "ui/ErrorGuard.h"
#include "ui/FileDialogs.h"
#include "ui/FilePages.h"
#include "ui/FileWorker.h"
#include "ui/FilesAdding.h"
#include "ui/MessageBox.h"
#include "ui/SaveFileDialog.h"
#include "ui/ScanDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace docreg {
namespace {

// Shows one document's stored files and keeps three things in step: files_, the list rows built
// from it and the preview of the selected row. refresh() rebuilds them in that order whenever the
// document, its files or a finished job calls for it. Listing and renaming use the window's own
// connection, while adding, exporting, previewing and deleting go to worker_ as a job followed by
// a completion. Completions touch widgets, so they must run on the window thread. Adding by
// button, paste, drop or scan ends in addFiles(), and the exports pass through files under
// temporary_.
enum Column { NameColumn, SizeColumn, PagesColumn, AddedColumn, AddedByColumn, TextColumn };

// Picks the unit by powers of 1024: 1023 stays in bytes, 1536 gives 1.5 in the second unit, and
// everything from 1048576 up is shown in the third, however large. The fraction is written with
// the locale's own separators.
QString sizeText(int64_t bytes) {
    QLocale locale;
    if (bytes < 1024)
        return QStringLiteral("%1 Б").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 КБ").arg(locale.toString(double(bytes) / 1024, 'f', 1));
    return QStringLiteral("%1 МБ").arg(locale.toString(double(bytes) / (1024 * 1024), 'f', 1));
}

// Only a file still waiting for its text gets a word; every other state leaves the cell blank.
QString textStateText(FileTextState state) {
    return state == FileTextState::Pending ? QStringLiteral("распознаётся") : QString();
}

} // namespace

// The worker gets a function rather than a string, so the connection string can be read when the
// worker asks for it, not fixed while this tab is built. The function refers to dm, which must
// therefore outlive the worker.
DocumentFilesView::DocumentFilesView(TDM& dm, QWidget* parent)
    : CardTab(parent), dm_(dm),
      worker_(std::make_unique<FileWorker>([&dm] { return dm.ADOConnection1.connectionString(); })) {
    setObjectName(QStringLiteral("DocumentFilesView"));
    setAcceptDrops(true);

    list = new QTreeWidget;
    list->setObjectName(QStringLiteral("FileList"));
    list->setRootIsDecorated(false);
    // The titles stand in the order of the Column enum; a column added to one must be added to the
    // other at the same place, or values appear under the wrong title.
    list->setHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Размер"), QStringLiteral("Страниц"),
                           QStringLiteral("Добавлен"), QStringLiteral("Кто добавил"), QStringLiteral("Текст")});
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    // Selection alone drives the buttons and the preview. refresh() blocks this signal while it
    // rebuilds the list and makes the same two calls itself.
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] {
        updateButtons();
        showPreview();
    });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { guard([this] { openClick(); }); });

    preview = new QWidget;
    preview->setObjectName(QStringLiteral("FilePreview"));
    previewPages_ = new QVBoxLayout(preview);
    // The stretch stays the last item of the layout, pushing the pages to the top; showPreview()
    // inserts each page before it.
    previewPages_->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidget(preview);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(kPreviewBox.width() + 24);

    auto button = [this](const QString& text, const char* name, void (DocumentFilesView::*handler)()) {
        auto* made = new QPushButton(text);
        made->setObjectName(QLatin1String(name));
        // Inside a dialog a push button is otherwise an auto-default one, and Enter pressed in the
        // tab could click it.
        made->setAutoDefault(false);
        connectHandler(made, &QPushButton::clicked, this, handler);
        return made;
    };
    addButton = button(QStringLiteral("Добавить…"), "FileAdd", &DocumentFilesView::addClick);
    scanButton = button(QStringLiteral("Сканировать…"), "FileScan", &DocumentFilesView::scanClick);
    openButton = button(QStringLiteral("Открыть"), "FileOpen", &DocumentFilesView::openClick);
    saveButton = button(QStringLiteral("Сохранить копию…"), "FileSaveCopy", &DocumentFilesView::saveCopyClick);
    renameButton = button(QStringLiteral("Переименовать…"), "FileRename", &DocumentFilesView::renameClick);
    deleteButton = button(QStringLiteral("Удалить"), "FileDelete", &DocumentFilesView::deleteClick);
    status = new QLabel;
    status->setObjectName(QStringLiteral("FileStatus"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* each : {addButton, scanButton, openButton, saveButton, renameButton, deleteButton})
        buttons->addWidget(each);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(list);
    left->addLayout(buttons);
    left->addWidget(status);
    // Installing the layout on this widget and adding the others to it gives the list, buttons and
    // label their parent, and so their owner; they were created without one.
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(scroll);

    auto* paste = new QShortcut(QKeySequence::Paste, this);
    // The shortcut works only while the focus is in this tab or its children, so pasting text
    // elsewhere in the window is left alone.
    paste->setContext(Qt::WidgetWithChildrenShortcut);
    connect(paste, &QShortcut::activated, this, [this] {
        guard([this] {
            // An image wins when the clipboard offers both an image and file addresses;
            // dropEvent() prefers the files.
            const QMimeData* data = QApplication::clipboard()->mimeData();
            if (data && data->hasImage())
                addImage(qvariant_cast<QImage>(data->imageData()));
            else if (data && data->hasUrls())
                addFiles(localFiles(*data));
        });
    });

    // Changes to other registers or other documents are ignored. A hidden tab only notes that it
    // is out of date, which spares a query for each change nobody sees; showEvent() then reads the
    // list once.
    fileListening_ = dm_.fileChanges.listen([this](const FileChange& change) {
        if (!number_ || change.registerName != fileRegisterName(table_) || !change.touches(*number_))
            return;
        if (isVisible())
            guard([this] { refresh(); });
        else
            stale_ = true;
    });
    connect(worker_.get(), &FileWorker::jobDone, this, [this] { updateStatus(); });
    updateButtons();
}

DocumentFilesView::~DocumentFilesView() {
    // The listener holds a pointer to this tab and would be called on a destroyed object if it
    // stayed registered.
    dm_.fileChanges.stopListening(fileListening_);
}

QString DocumentFilesView::title() const {
    return QStringLiteral("&Файлы");
}

// An empty number means a document that is not saved yet: the list comes out empty and adding is
// disabled.
void DocumentFilesView::showDocument(const std::string& table, std::optional<int64_t> number) {
    table_ = table;
    number_ = number;
    guard([this] { refresh(); });
}

// Throws when there is no connection, so a caller that can do without one checks first, as
// refresh() does. The result works over the window's connection and must not be handed to a worker
// job, which receives its own.
DocumentFiles DocumentFilesView::filesOnWindowThread() {
    Connection* connection = dm_.ADOConnection1.connection();
    if (!connection)
        throw std::runtime_error("Нет соединения с базой данных.");
    return DocumentFiles(*connection);
}

void DocumentFilesView::refresh() {
    stale_ = false;
    std::optional<int64_t> selected;
    // The selected id is taken before files_ is cleared, because selectedFile() looks the row up
    // there. It is kept by id, not by row, so the selection survives files being added or removed
    // above it.
    if (auto file = selectedFile())
        selected = file->id;
    files_.clear();
    // Without a saved document or a connection the list is simply empty, with no error.
    if (number_ && dm_.ADOConnection1.connected())
        files_ = filesOnWindowThread().list({table_, *number_});
    // Clearing and refilling would otherwise signal selection changes halfway, starting previews
    // against a half-built list.
    QSignalBlocker blocking(list);
    list->clear();
    for (const StoredFile& file : files_) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(NameColumn, QString::fromStdString(file.name));
        item->setText(SizeColumn, sizeText(file.size));
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(PagesColumn, file.pages ? QString::number(*file.pages) : QString());
        // A time that does not parse as an ISO date is shown as stored instead of being left
        // blank.
        auto added = QDateTime::fromString(QString::fromStdString(file.addedAt), Qt::ISODate);
        item->setText(AddedColumn, added.isValid() ? QLocale().toString(added, QLocale::ShortFormat)
                                                   : QString::fromStdString(file.addedAt));
        item->setText(AddedByColumn, QString::fromStdString(file.addedBy));
        item->setText(TextColumn, textStateText(file.textState));
        // The id stored here is the only link from a row back to its entry in files_.
        item->setData(NameColumn, Qt::UserRole, QVariant::fromValue<qlonglong>(file.id));
        if (selected == file.id)
            item->setSelected(true);
    }
    blocking.unblock();
    updateButtons();
    updateStatus();
    showPreview();
}

// Returns a copy, so a caller may keep it across a dialog or a refresh() that replaces files_. An
// id no longer in files_ counts as no selection.
std::optional<StoredFile> DocumentFilesView::selectedFile() const {
    QList<QTreeWidgetItem*> items = list->selectedItems();
    if (items.isEmpty())
        return std::nullopt;
    qlonglong id = items.front()->data(NameColumn, Qt::UserRole).toLongLong();
    for (const StoredFile& file : files_)
        if (file.id == id)
            return file;
    return std::nullopt;
}

void DocumentFilesView::updateButtons() {
    bool chosen = selectedFile().has_value();
    addButton->setEnabled(number_.has_value());
    scanButton->setEnabled(number_.has_value());
    for (QPushButton* each : {openButton, saveButton, renameButton, deleteButton})
        each->setEnabled(chosen);
}

// Combines files still being added, counted in adding_, with listed files whose text is pending.
// Two being added and one pending give both parts joined by "; "; with neither the label is empty.
// adding_ is not reset by showDocument(), so it still includes files on their way to a document
// shown earlier.
void DocumentFilesView::updateStatus() {
    int reading = 0;
    for (const StoredFile& file : files_)
        reading += file.textState == FileTextState::Pending ? 1 : 0;
    QStringList parts;
    if (adding_)
        parts << QStringLiteral("Добавляется файлов: %1").arg(adding_);
    if (reading)
        parts << QStringLiteral("Распознаётся текст файлов: %1").arg(reading);
    status->setText(parts.join(QStringLiteral("; ")));
}

int DocumentFilesView::pendingWork() const {
    return worker_->pending();
}

// The target document is fixed at the call, so showing another one meanwhile does not redirect the
// files. The callback lowers adding_ by one, so the count returns to zero only if it runs once for
// each path.
void DocumentFilesView::addFiles(const QStringList& paths) {
    if (!number_)
        throw std::runtime_error("Сначала сохраните документ: файлы добавляются к сохранённому документу.");
    addFilesInBackground(*worker_, {table_, *number_}, paths, [this] {
        --adding_;
        refresh();
    });
    adding_ += static_cast<int>(paths.size());
    updateStatus();
}

// Only paths can be added, so the image is first written as a PNG under temporary_. It is not
// deleted here, because the background job has yet to read it. The time in its name uses hyphens,
// since colons are not allowed in file names on Windows.
void DocumentFilesView::addImage(const QImage& image) {
    if (image.isNull())
        return;
    QString name = QStringLiteral("Изображение %1.png")
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")));
    QString path = QDir(temporary_.path()).filePath(name);
    if (!image.save(path, "PNG"))
        throw std::runtime_error("Не удалось сохранить изображение во временный файл.");
    addFiles({path});
}

// Writes the file under temporary_ on the worker, then calls `then` with its path. If the export
// fails, `then` is not called and the exception goes to guard instead.
void DocumentFilesView::extractThen(const StoredFile& file, const QString& subfolder,
                                    std::function<void(const QString&)> then) {
    QDir folder(temporary_.path());
    folder.mkpath(subfolder);
    // The stored name goes through fileNameOnDisk() before it becomes part of a path; the stored
    // name itself is not changed.
    QString path = QDir(folder.filePath(subfolder)).filePath(QString::fromStdString(fileNameOnDisk(file.name)));
    // An earlier copy at this path may be read-only, as openClick() leaves its copies, and some
    // systems refuse to delete such a file. When nothing is there, both calls just return false.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(path);
    worker_->run(
        [id = file.id, path](Connection& connection) {
            DocumentFiles files(connection);
            writeFileOut(files, id, QFile::encodeName(path).toStdString());
        },
        [path, then = std::move(then)](std::exception_ptr failure) {
            guard([&] {
                if (failure)
                    std::rethrow_exception(failure);
                then(path);
            });
        });
}

void DocumentFilesView::showPreview() {
    // Empties the layout completely, the stretch included, which is why it is added again below.
    // The stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = previewPages_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    previewPages_->addStretch();
    std::optional<StoredFile> file = selectedFile();
    // Raised even when there is nothing to preview, so pages still being made for the previous
    // selection are recognised as late and dropped.
    int request = ++previewRequest_;
    if (!file || !hasPages(QString::fromStdString(file->name)))
        return;
    QString name = QString::fromStdString(file->name);
    // Named by the file's id, so files with equal names do not collide; the suffix is kept. File 7
    // named "a.pdf" becomes "preview/7.pdf".
    QString path = QDir(QDir(temporary_.path()).filePath(QStringLiteral("preview")))
                       .filePath(QStringLiteral("%1.%2").arg(file->id).arg(QFileInfo(name).suffix()));
    // Shared by the job, which fills it, and the completion, which reads it afterwards; the two
    // never use it at the same time.
    auto pages = std::make_shared<std::vector<QImage>>();
    QDir(temporary_.path()).mkpath(QStringLiteral("preview"));
    worker_->run(
        [id = file->id, path, name, pages](Connection& connection) {
            // A file previewed before is not read from the database again; only its pages are
            // drawn anew.
            if (!QFileInfo::exists(path)) {
                DocumentFiles files(connection);
                writeFileOut(files, id, QFile::encodeName(path).toStdString());
            }
            *pages = firstPages(path, name, kPreviewPages, kPreviewBox);
        },
        [this, request, pages](std::exception_ptr failure) {
            guard([&] {
                if (failure)
                    std::rethrow_exception(failure);
                // Another selection or a refresh has started a newer request; adding these pages
                // would mix two files in one preview.
                if (request != previewRequest_)
                    return;
                for (const QImage& page : *pages) {
                    auto* label = new QLabel;
                    label->setObjectName(QStringLiteral("PreviewPage"));
                    // The job delivers QImage because a QPixmap belongs to the window thread; the
                    // conversion waits until here.
                    label->setPixmap(QPixmap::fromImage(page));
                    label->setFrameShape(QFrame::Box);
                    // Inserting before the stretch keeps the page order: the first page goes to
                    // index 0 of a one-item layout, the second to index 1 of two.
                    previewPages_->insertWidget(previewPages_->count() - 1, label);
                }
            });
        });
}

void DocumentFilesView::addClick() {
    QStringList paths = FileDialogs::chooseFilesToAdd(this);
    if (!paths.isEmpty())
        addFiles(paths);
}

void DocumentFilesView::scanClick() {
    auto* dialog = new ScanDialog(temporary_.path(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so scans arrive later through this signal. addFiles() can throw, and
    // an exception must not leave a slot, hence the guard.
    connect(dialog, &ScanDialog::scanned, this, [this](const QString& path) { guard([&] { addFiles({path}); }); });
    dialog->open();
}

void DocumentFilesView::openClick() {
    std::optional<StoredFile> file = selectedFile();
    if (!file)
        return;
    // A copy of its own each time, read-only: what the desktop's program changes never reaches the register.
    extractThen(*file, QStringLiteral("open-%1-%2").arg(file->id).arg(QDateTime::currentMSecsSinceEpoch()),
                [](const QString& path) {
                    // Made read-only only after the worker has finished writing, and before
                    // another program gets the path.
                    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
                    FileDialogs::openWithDesktop(path);
                });
}

void DocumentFilesView::saveCopyClick() {
    std::optional<StoredFile> file = selectedFile();
    if (!file)
        return;
    SaveFileDialog::Answer answer = SaveFileDialog::ask(this, {QStringLiteral("Сохранить копию файла"),
                                                               QString::fromStdString(fileNameOnDisk(file->name)),
                                                               {QStringLiteral("Все файлы (*)")}});
    if (answer.file.isEmpty())
        return;
    // Only the id and the target path go into the job, so the selection may change while the copy
    // is written. Success is silent; a failure is rethrown inside guard.
    worker_->run(
        [id = file->id, target = answer.file](Connection& connection) {
            DocumentFiles files(connection);
            writeFileOut(files, id, QFile::encodeName(target).toStdString());
        },
        [](std::exception_ptr failure) {
            guard([&] {
                if (failure)
                    std::rethrow_exception(failure);
            });
        });
}

void DocumentFilesView::renameClick() {
    std::optional<StoredFile> file = selectedFile();
    if (!file)
        return;
    std::optional<QString> name = FileDialogs::askNewName(this, QString::fromStdString(file->name));
    // A cancelled dialog and an unchanged name both end here, without touching the database.
    if (!name || *name == QString::fromStdString(file->name))
        return;
    // Runs directly on the window's connection, unlike deletion, so the refresh() that follows
    // already reads the new name.
    filesOnWindowThread().rename(file->id, name->toStdString());
    refresh();
}

void DocumentFilesView::deleteClick() {
    std::optional<StoredFile> file = selectedFile();
    if (!file)
        return;
    MessageBox::Request question{
        QMessageBox::Question, QStringLiteral("Удаление файла"),
        QStringLiteral("Удалить файл «%1» из документа?").arg(QString::fromStdString(file->name)),
        QMessageBox::Yes | QMessageBox::No};
    // No is the default button, so a stray Enter does not delete the file.
    if (MessageBox::show(this, question, QMessageBox::No) != QMessageBox::Yes)
        return;
    worker_->run([id = file->id](Connection& connection) { DocumentFiles(connection).remove(id); },
                 [this](std::exception_ptr failure) {
                     guard([&] {
                         // The list is read again before a failure is rethrown, so it shows what
                         // is really stored whether or not the removal succeeded.
                         refresh();
                         if (failure)
                             std::rethrow_exception(failure);
                     });
                 });
}

void DocumentFilesView::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    // Refusing here for an unsaved document means no drop follows, so the user sees the refusal
    // while still dragging.
    if (number_ && (data->hasUrls() || data->hasImage()))
        event->acceptProposedAction();
}

void DocumentFilesView::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    guard([&] {
        // Files come first; the image is used only when the drop yields no local file.
        QStringList paths = localFiles(*data);
        if (!paths.isEmpty())
            addFiles(paths);
        else if (data->hasImage())
            addImage(qvariant_cast<QImage>(data->imageData()));
    });
    event->acceptProposedAction();
}

void DocumentFilesView::showEvent(QShowEvent* event) {
    CardTab::showEvent(event);
    // Catches up with changes that arrived while the tab was hidden; refresh() clears the mark, so
    // showing the tab again costs no query.
    if (stale_)
        guard([this] { refresh(); });
}

} // namespace docreg
