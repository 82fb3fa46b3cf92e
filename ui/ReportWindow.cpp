// The report windows' layout, their printing and saving, and the load report's period.
#include "ui/ReportWindow.h"

#include "db/DatabaseError.h"
#include "reports/OverdueReport.h"
#include "store/Unit3.h"
#include "ui/DateField.h"
#include "ui/ErrorGuard.h"
#include "ui/FieldFormat.h"
#include "ui/FormFont.h"
#include "ui/ReportFiles.h"
#include "ui/ReportPrinter.h"
#include "ui/ReportTableModel.h"
#include "ui/SaveFileDialog.h"
#include "ui/WaitCursor.h"
#include "ui/WriteProgress.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace docreg {
namespace {

// Builds a report through the subclass's buildReport, shows it in a table and sends it to paper or
// a file. refresh is the one place where the data changes: it keeps the full table in report_ and
// gives the model only the window's columns. Printing and PDF read the model's table, while sheet
// files are written from report_. The constructor computes nothing, so refresh has to run before
// there is a report to show. The load window adds two date fields, which its buildReport reads on
// each refresh.
const QSize kWindowSize(960, 560);
const int kRowPadding = 6;

DateTime fromQDate(const QDate& date) {
    return DateTime{date.year(), date.month(), date.day()};
}

QDate toQDate(const DateTime& date) {
    return QDate(date.year, date.month, date.day);
}

} // namespace

Connection& reportConnection(TDM& dm) {
    Connection* connection = dm.ADOConnection1.connection();
    if (!connection)
        throw DatabaseError("Нет соединения с базой данных, отчёт построить нельзя.");
    return *connection;
}

// buildReport is pure virtual and the subclass is not constructed yet here, so the constructor
// must not call refresh; the caller does so once the window is complete.
ReportWindow::ReportWindow(TDM& dm, QWidget* parent, const QString& objectName, std::function<DateTime()> today)
    : QDialog(parent), printProgressAfterMs(kWriteProgressShowAfterMs), dm_(dm), today_(std::move(today)),
      model_(new ReportTableModel(this)) {
    setObjectName(objectName);
    setFont(formFont());
    resize(kWindowSize);
    auto* layout = new QVBoxLayout(this);
    titleLabel = new QLabel(this);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    titleLabel->setFont(bold);
    layout->addWidget(titleLabel);
    controls_ = new QWidget(this);
    controls_->setLayout(new QHBoxLayout);
    controls_->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controls_);

    table = new QTableView(this);
    table->setObjectName(QStringLiteral("ReportTable"));
    table->setModel(model_);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // Text is not wrapped, so a row is one line high plus the padding: a font 16 pixels high gives
    // rows of 22.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + kRowPadding);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(table, 1);

    auto* buttons = new QDialogButtonBox(this);
    // ActionRole leaves the dialog open after a click; only the RejectRole button leads to
    // rejected and so to QDialog::reject, which hides the window.
    printButton = buttons->addButton(QStringLiteral("&Печать…"), QDialogButtonBox::ActionRole);
    saveButton = buttons->addButton(QStringLiteral("&Сохранить…"), QDialogButtonBox::ActionRole);
    closeButton = buttons->addButton(QStringLiteral("&Закрыть"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connectHandler(printButton, &QPushButton::clicked, this, &ReportWindow::printReport);
    connectHandler(saveButton, &QPushButton::clicked, this, &ReportWindow::saveReport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

const ReportTable& ReportWindow::report() const {
    return report_;
}

void ReportWindow::refresh() {
    ReportTable shown;
    // guard returns false when the build throws. The wait cursor lives inside the lambda, so
    // unwinding ends it before the error is handled.
    bool built = guard([&] {
        WaitCursor wait;
        shown = readAll(buildReport(today_()));
    });
    if (!built)
        shown = ReportTable{};
    // Runs after a failure as well, with an empty table: the previous report's rows and title go,
    // and both buttons below are disabled, so nothing stale can be printed or saved.
    report_ = std::move(shown);
    model_->setTable(windowColumns(report_));
    const ReportTable& table = model_->table();
    setWindowTitle(toQString(table.name));
    titleLabel->setText(toQString(table.title));
    // Widths come from the cells, so this has to follow setTable. The member needs this-> because
    // the local reference hides it.
    this->table->resizeColumnsToContents();
    printButton->setEnabled(built);
    saveButton->setEnabled(built);
}

void ReportWindow::printReport() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(reportPageLayout());
    printer.setDocName(toQString(report().name));
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Печать: ") + toQString(report().name));
    // The preview asks for the pages again when its layout changes and once more for the actual
    // print, so paintPreview must be repeatable and draws from the model each time.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &ReportWindow::paintPreview);
    preview.exec();
}

void ReportWindow::paintPreview(QPrinter* printer) {
    // This slot is attached with plain connect, so errors are caught here rather than thrown out
    // of a slot into Qt.
    guard([&] {
        WriteProgress progress(QStringLiteral("Печать: ") + toQString(report().name),
                               QStringLiteral("Строк на страницах: %1 из %2"),
                               static_cast<int64_t>(model_->table().rows.size()), printProgressAfterMs);
        try {
            // The qualified name picks the free function, which the member of the same name hides.
            // The callback runs after each painted row, and a cancel thrown from it ends the
            // painting there.
            docreg::printReport(model_->table(), *printer, [&] { progress.count(); });
        } catch (const WriteCancelled&) {
            // The clerk's own choice, not an error. A file printed to is left with no half of the report in it.
            if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
                QFile::remove(printer->outputFileName());
        }
    });
}

void ReportWindow::saveReport() {
    SaveFileDialog::Answer answer = SaveFileDialog::ask(this, {QStringLiteral("Сохранить отчёт"),
                                                               toQString(report().name) + QStringLiteral(".pdf"),
                                                               {pdfFilter(), xlsxFilter(), csvFilter()}});
    if (answer.file.isEmpty())
        return;
    WaitCursor wait;
    // The chosen filter decides the format, not the extension in the file name.
    if (answer.filter == pdfFilter()) {
        saveReportPdf(model_->table(), answer.file);
        return;
    }
    Report rows = reportOf(report());
    writeSheetFile(rows, answer.file.toStdString(), sheetFormatOfFilter(answer.filter));
}

OverdueReportWindow::OverdueReportWindow(TDM& dm, QWidget* parent, std::function<DateTime()> today)
    : ReportWindow(dm, parent, QStringLiteral("OverdueReportWindow"), std::move(today)) {}

Report OverdueReportWindow::buildReport(const DateTime& today) {
    return overdueReport(reportConnection(dm_), today, shownDateFormat());
}

ExecutorLoadWindow::ExecutorLoadWindow(TDM& dm, QWidget* parent, std::function<DateTime()> today)
    : ReportWindow(dm, parent, QStringLiteral("ExecutorLoadWindow"), std::move(today)) {
    // The base constructor gave this area a QHBoxLayout, which is what makes the cast valid.
    auto* row = static_cast<QHBoxLayout*>(controlsArea()->layout());
    auto addDate = [&](const QString& caption, const char* name) {
        auto* edit = new DateField(controlsArea());
        edit->setObjectName(QLatin1String(name));
        edit->setDisplayFormat(editDateFormat());
        edit->setCalendarPopup(true);
        auto* label = new QLabel(caption, controlsArea());
        label->setBuddy(edit);
        row->addWidget(label);
        row->addWidget(edit);
        return edit;
    };
    fromDate = addDate(QStringLiteral("В&ыполнено с:"), "FromDate");
    toDate = addDate(QStringLiteral("п&о:"), "ToDate");
    showButton = new QPushButton(QStringLiteral("По&казать"), controlsArea());
    showButton->setObjectName(QStringLiteral("ShowButton"));
    // Enter in a period field shows that period, rather than printing the one shown before.
    showButton->setDefault(true);
    row->addWidget(showButton);
    row->addStretch(1);
    connectHandler(showButton, &QPushButton::clicked, static_cast<ReportWindow*>(this), &ReportWindow::refresh);
}

void ExecutorLoadWindow::showThisMonth(const DateTime& today) {
    ReportPeriod month = ReportPeriod::monthOf(today);
    fromDate->setDate(toQDate(month.from));
    toDate->setDate(toQDate(month.to));
    // Set before the query runs, so a first report that fails does not reset dates the user enters
    // afterwards.
    periodChosen_ = true;
}

Report ExecutorLoadWindow::buildReport(const DateTime& today) {
    // Only a build with no period set yet fills in the month; later ones keep what the fields
    // hold. Opened on 31 March and refreshed on 1 April, the window still covers March.
    if (!periodChosen_)
        showThisMonth(today);
    return executorLoadReport(reportConnection(dm_), today, {fromQDate(fromDate->date()), fromQDate(toDate->date())},
                              shownDateFormat());
}

} // namespace docreg
