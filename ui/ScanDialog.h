// The window "Сканирование": the scanner, resolution and colour chosen once and remembered, pages scanned one after
// another in the background with progress, and all of them handed on as one PDF.
#pragma once

#include "capture/SaneScanner.h"

#include <QDialog>
#include <QImage>

#include <atomic>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace docreg {

class ScanDialog : public QDialog {
    Q_OBJECT
public:
    /// The PDF is written into `folder`, which outlives the dialog.
    ScanDialog(QString folder, QWidget* parent);
    ~ScanDialog() override;

    /// The pages scanned so far.
    int pageCount() const { return static_cast<int>(pages_.size()); }
    /// Whether the devices are being looked for or a page is being scanned.
    bool busy() const { return busy_; }

    QComboBox* device;
    QComboBox* resolution;
    QComboBox* colour;
    QPushButton* scanButton;
    QPushButton* doneButton;
    QProgressBar* progress;
    QLabel* pagesLabel;

signals:
    /// The scanned pages as one PDF at `path`, in the folder given.
    void scanned(const QString& path);

private:
    void findDevices();
    void scanPage();
    void finish();
    /// The buttons and the page count as the work under way allows.
    void updateControls();
    void remember() const;
    ScanSettings chosen() const;

    class Thread;
    QString folder_;
    std::unique_ptr<Thread> thread_;
    std::vector<QImage> pages_;
    std::vector<int> pageResolutions_;
    std::atomic<bool> cancel_{false};
    bool busy_ = false;
};

/// Writes `pages`, each scanned at its resolution, into one PDF at `path`, each page the paper's size.
void writeScannedPdf(const std::vector<QImage>& pages, const std::vector<int>& dotsPerInch, const QString& path);

} // namespace docreg
