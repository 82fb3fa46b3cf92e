// The card's tab "Файлы": the document's scans and files listed, the selected one's first pages shown, files added
// by the dialog, by dropping them or by pasting an image, opened, saved, renamed and deleted.
#pragma once

#include "store/DocumentFiles.h"
#include "ui/CardTab.h"

#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

namespace docreg {

class FileWorker;
class TDM;

/// Everything that reads or writes a file's content runs on a FileWorker, so the window never waits for a large
/// file; the list itself is read on the window's thread, from the data module's connection. Told by the data
/// module's file changes (TDM::fileChanges) that the document's files changed, at this desk or another, the tab
/// reads its list again, at once while shown, else when shown next.
class DocumentFilesView : public CardTab {
    Q_OBJECT
public:
    explicit DocumentFilesView(TDM& dm, QWidget* parent = nullptr);
    ~DocumentFilesView() override;

    QString title() const override;
    void showDocument(const std::string& table, std::optional<int64_t> number) override;

    /// Adds the files on disk to the document shown, one after another, in the background.
    void addFiles(const QStringList& paths);
    /// Adds a picture (pasted or dropped) as a PNG file.
    void addImage(const QImage& image);
    /// Jobs of the background still to finish: adding, previews, copies.
    int pendingWork() const;

    // Handlers of the buttons, each run inside the error guard.
    void addClick();
    void scanClick();
    void openClick();
    void saveCopyClick();
    void renameClick();
    void deleteClick();

    /// Columns: name, size, pages, added, who added, the text's state ("распознаётся" until read).
    QTreeWidget* list;
    /// The selected file's first pages, side by side.
    QWidget* preview;
    QPushButton* addButton;
    /// "Сканировать…": the scanning window, whose pages come in as one PDF.
    QPushButton* scanButton;
    QPushButton* openButton;
    QPushButton* saveButton;
    QPushButton* renameButton;
    QPushButton* deleteButton;
    /// What is under way: "Добавляется: …", "Распознаётся текст: N".
    QLabel* status;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    std::optional<StoredFile> selectedFile() const;
    void showPreview();
    void updateButtons();
    void updateStatus();
    /// Writes the file into the tab's own temporary folder under its own name; `then` gets the path.
    void extractThen(const StoredFile& file, const QString& subfolder, std::function<void(const QString&)> then);
    DocumentFiles filesOnWindowThread();

    TDM& dm_;
    std::unique_ptr<FileWorker> worker_;
    QTemporaryDir temporary_;
    std::string table_;
    std::optional<int64_t> number_;
    std::vector<StoredFile> files_;
    QVBoxLayout* previewPages_;
    int fileListening_;
    /// The document's files changed while the tab was hidden.
    bool stale_ = false;
    int adding_ = 0;
    int previewRequest_ = 0;
};

} // namespace docreg
