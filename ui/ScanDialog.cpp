// The scanning window: SANE called on a thread of its own, the window told of devices, progress and pages.
#include "ui/ScanDialog.h"

#include "ui/ErrorGuard.h"
#include "ui/FormFont.h"
#include "ui/PageImages.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QVBoxLayout>

namespace docreg {
namespace {

// Shows the scanning window and keeps the slow scanner calls off the window's thread. Work is
// posted to a worker thread, and its results, progress and exceptions come back as calls queued on
// the dialog, so the widgets, the page lists and busy_ change on the window's thread. The
// constructor begins with a search for devices; a scan then adds an image and its resolution to
// two parallel vectors, and finishing writes them into one PDF and announces its path.
const int kResolutions[] = {75, 150, 200, 300, 600};
const int kDefaultResolution = 300;

/// Where the scanner, resolution and colour chosen last are kept: the user's own settings of the program.
std::unique_ptr<QSettings> scanSettings() {
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("docreg"),
                                                QStringLiteral("docreg"));
    // The group stays open in the object returned, so a caller's short key such as "device" is
    // kept under Scanning/device.
    settings->beginGroup(QStringLiteral("Scanning"));
    return settings;
}

} // namespace

/// SANE's thread: every call into SANE runs here, one at a time.
class ScanDialog::Thread {
public:
    Thread() {
        // Calls queued to inThread run in the thread it lives in, which is what run relies on.
        inThread.moveToThread(&thread);
        thread.start();
    }
    ~Thread() {
        // The quit takes effect when the work under way returns to the thread's event loop, so the
        // wait can last as long as that call does.
        thread.quit();
        thread.wait();
    }
    // Queues `work` and returns at once; pieces of work run one after another in the order posted.
    // An exception must not leave `work`, as it would pass into the thread's event loop.
    template <typename Work>
    void run(Work work) {
        QMetaObject::invokeMethod(&inThread, std::move(work), Qt::QueuedConnection);
    }

    QThread thread;
    QObject inThread;
};

ScanDialog::ScanDialog(QString folder, QWidget* parent)
    : QDialog(parent), folder_(std::move(folder)), thread_(std::make_unique<Thread>()) {
    setObjectName(QStringLiteral("ScanDialog"));
    setWindowTitle(QStringLiteral("Сканирование"));
    setFont(formFont());
    device = new QComboBox;
    device->setObjectName(QStringLiteral("ScanDevice"));
    device->setMinimumWidth(260);
    resolution = new QComboBox;
    resolution->setObjectName(QStringLiteral("ScanResolution"));
    for (int dots : kResolutions)
        resolution->addItem(QStringLiteral("%1 точек на дюйм").arg(dots), dots);
    colour = new QComboBox;
    colour->setObjectName(QStringLiteral("ScanColour"));
    colour->addItem(QStringLiteral("Оттенки серого"), false);
    colour->addItem(QStringLiteral("Цветное"), true);
    std::unique_ptr<QSettings> settings = scanSettings();
    // A stored resolution that is not on the list makes findData return -1, and the first entry,
    // 75, is taken instead. With nothing stored the default 300 is found at index 3.
    resolution->setCurrentIndex(
        std::max(0, resolution->findData(settings->value(QStringLiteral("resolution"), kDefaultResolution).toInt())));
    colour->setCurrentIndex(settings->value(QStringLiteral("colour"), false).toBool() ? 1 : 0);

    scanButton = new QPushButton(QStringLiteral("Сканировать страницу"));
    scanButton->setObjectName(QStringLiteral("ScanPage"));
    doneButton = new QPushButton(QStringLiteral("Готово"));
    doneButton->setObjectName(QStringLiteral("ScanDone"));
    auto* cancelButton = new QPushButton(QStringLiteral("Отмена"));
    progress = new QProgressBar;
    progress->setRange(0, 100);
    progress->setValue(0);
    pagesLabel = new QLabel;
    connectHandler(scanButton, &QPushButton::clicked, this, &ScanDialog::scanPage);
    connectHandler(doneButton, &QPushButton::clicked, this, &ScanDialog::finish);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Сканер:"), device);
    form->addRow(QStringLiteral("Разрешение:"), resolution);
    form->addRow(QStringLiteral("Цвет:"), colour);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(scanButton);
    buttons->addStretch();
    buttons->addWidget(doneButton);
    buttons->addWidget(cancelButton);
    // The combo boxes, buttons and labels were made without a parent; this layout, being set on
    // the dialog, makes them its children, so the dialog deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progress);
    layout->addWidget(pagesLabel);
    layout->addLayout(buttons);
    updateControls(); // the labels and buttons as for no page yet
    // Comes last because it overwrites the label and the scan button's state that updateControls
    // has just set.
    findDevices();
}

ScanDialog::~ScanDialog() {
    // Runs before the members are destroyed, so a scan under way has the flag raised before
    // ~Thread waits for it.
    cancel_ = true;
}

ScanSettings ScanDialog::chosen() const {
    // With no device in the list the current data is invalid and the name comes out empty, which
    // scanPage refuses.
    return {device->currentData().toString().toStdString(), resolution->currentData().toInt(),
            colour->currentData().toBool()};
}

void ScanDialog::findDevices() {
    busy_ = true;
    scanButton->setEnabled(false);
    pagesLabel->setText(QStringLiteral("Поиск сканеров…"));
    thread_->run([this] {
        std::vector<ScanDevice> found;
        // Carries an exception from the worker to the window's thread, where it is rethrown under
        // guard.
        std::exception_ptr failure;
        try {
            found = SaneScanner::devices();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this,
            [this, found, failure] {
                busy_ = false;
                QString remembered = scanSettings()->value(QStringLiteral("device")).toString();
                for (const ScanDevice& each : found)
                    device->addItem(QString::fromStdString(each.description) + QStringLiteral(" (") +
                                        QString::fromStdString(each.name) + QLatin1Char(')'),
                                    QString::fromStdString(each.name));
                // A remembered scanner that is not connected now gives -1, so the first one found
                // is chosen; an empty list stays without a choice.
                device->setCurrentIndex(std::max(0, device->findData(remembered)));
                // The controls are put right before any failure is reported, so an error does not
                // leave the window disabled.
                updateControls();
                guard([&] {
                    if (failure)
                        std::rethrow_exception(failure);
                    if (found.empty())
                        throw std::runtime_error("Сканер не найден. Проверьте, что он подключён и включён.");
                });
            },
            Qt::QueuedConnection);
    });
}

void ScanDialog::scanPage() {
    ScanSettings settings = chosen();
    if (settings.device.empty())
        throw std::runtime_error("Сканер не выбран.");
    // Saved before the scan starts, so the choice is kept even if the scan fails or the window is
    // cancelled.
    remember();
    busy_ = true;
    scanButton->setEnabled(false);
    doneButton->setEnabled(false);
    progress->setValue(0);
    // The work holds its own copy of the settings, since the combo boxes stay enabled and may
    // change during the scan.
    thread_->run([this, settings] {
        QImage page;
        std::exception_ptr failure;
        try {
            page = toQImage(SaneScanner::scanPage(
                settings,
                [this](int percent) {
                    QMetaObject::invokeMethod(
                        this, [this, percent] { progress->setValue(percent); }, Qt::QueuedConnection);
                },
                cancel_));
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this,
            [this, page, failure, dots = settings.dotsPerInch] {
                busy_ = false;
                // Both vectors grow together, so pages_[i] was scanned at pageResolutions_[i]; a
                // failed scan leaves the page null and adds to neither.
                if (!page.isNull()) {
                    pages_.push_back(page);
                    pageResolutions_.push_back(dots);
                }
                updateControls();
                guard([&] {
                    if (failure)
                        std::rethrow_exception(failure);
                });
            },
            Qt::QueuedConnection);
    });
}

// Works out everything anew from busy_, the device list and pages_, so it has to be called after
// these change.
void ScanDialog::updateControls() {
    scanButton->setEnabled(!busy_ && device->count() > 0);
    doneButton->setEnabled(!busy_ && !pages_.empty());
    pagesLabel->setText(pages_.empty() ? QStringLiteral("Страниц отсканировано: 0")
                                       : QStringLiteral("Страниц отсканировано: %1").arg(pages_.size()));
}

void ScanDialog::remember() const {
    std::unique_ptr<QSettings> settings = scanSettings();
    ScanSettings now = chosen();
    settings->setValue(QStringLiteral("device"), QString::fromStdString(now.device));
    settings->setValue(QStringLiteral("resolution"), now.dotsPerInch);
    settings->setValue(QStringLiteral("colour"), now.colour);
}

void ScanDialog::finish() {
    QString path =
        QDir(folder_).filePath(QStringLiteral("Скан %1.pdf")
                                   .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"))));
    // If the writing throws, neither the signal nor accept follows: the window stays open and
    // keeps its pages.
    writeScannedPdf(pages_, pageResolutions_, path);
    emit scanned(path);
    accept();
}

void writeScannedPdf(const std::vector<QImage>& pages, const std::vector<int>& dotsPerInch, const QString& path) {
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("docreg"));
    QPainter painter;
    for (size_t i = 0; i < pages.size(); ++i) {
        const QImage& page = pages[i];
        // A page of 2480 x 3508 pixels at 300 dots per inch is 8.27 x 11.69 inches, or about 595 x
        // 842 points, which is A4. The resolution must not be zero.
        QSizeF inches(double(page.width()) / dotsPerInch[i], double(page.height()) / dotsPerInch[i]);
        // Size and margins are set ahead of begin or newPage, because they apply to the page
        // started next.
        writer.setPageSize(QPageSize(inches * 72.0, QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        writer.setResolution(dotsPerInch[i]);
        if (i == 0) {
            if (!painter.begin(&writer))
                throw std::runtime_error("Не удалось записать отсканированные страницы в PDF.");
        } else {
            writer.newPage();
        }
        // With the writer at the scan's own resolution one pixel is one device unit, so the image
        // fills the page exactly.
        painter.drawImage(QRect(QPoint(0, 0), page.size()), page);
    }
    // For an empty list begin was never called and there is nothing to end.
    if (painter.isActive())
        painter.end();
}

} // namespace docreg
