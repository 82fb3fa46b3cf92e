// The history tab: the document's history report read into a table, again whenever it is shown for another document.
#include "ui/DocumentHistoryView.h"

#include "reports/HistoryReport.h"
#include "store/Unit3.h"
#include "ui/ErrorGuard.h"
#include "ui/FieldFormat.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace docreg {

// Shows one document's history report in a read-only table. showDocument stores which document is
// meant and reads at once only if the tab is visible; otherwise showEvent reads when the tab
// appears, so a hidden tab costs no query. Both ways lead to readHistory inside guard, which turns
// a failed read into an error box.
DocumentHistoryView::DocumentHistoryView(TDM& dm, QWidget* parent) : CardTab(parent), dm_(dm) {
    changes = new QTableWidget(this);
    changes->setObjectName("historyChanges");
    changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    changes->verticalHeader()->hide();
    changes->verticalHeader()->setDefaultSectionSize(changes->fontMetrics().height() + 6);
    changes->horizontalHeader()->setStretchLastSection(true);
    changes->setWordWrap(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(changes);
}

QString DocumentHistoryView::title() const {
    return "&История";
}

void DocumentHistoryView::showDocument(const std::string& table, std::optional<int64_t> number) {
    table_ = table;
    number_ = number;
    if (isVisible())
        guard([&] { readHistory(); });
}

void DocumentHistoryView::showEvent(QShowEvent* event) {
    CardTab::showEvent(event);
    guard([&] { readHistory(); });
}

void DocumentHistoryView::readHistory() {
    // The old rows go first, so that with no document, no connection or a read that throws, the
    // table is left empty instead of showing the previous document's changes.
    changes->setRowCount(0);
    Connection* connection = dm_.ADOConnection1.connection();
    if (!number_ || !connection)
        return;
    ReportTable report = readAll(documentHistoryReport(*connection, table_, *number_, shownDateFormat()));
    changes->setColumnCount(static_cast<int>(report.columns.size()));
    QStringList titles;
    for (const ReportColumn& column : report.columns)
        titles << QString::fromStdString(column.title);
    changes->setHorizontalHeaderLabels(titles);
    changes->setRowCount(static_cast<int>(report.rows.size()));
    for (int row = 0; row < changes->rowCount(); ++row)
        for (int column = 0; column < changes->columnCount(); ++column) {
            // The column's kind decides how the raw cell is worded, so cells and columns must
            // stand in the same order in the report.
            const ReportColumn& kind = report.columns[size_t(column)];
            std::string text = reportCellText(report.rows[size_t(row)][size_t(column)], kind.kind, report.dates);
            auto* item = new QTableWidgetItem(QString::fromStdString(text));
            // A long change is cut at the column's edge; its tool tip holds it whole.
            item->setToolTip(item->text());
            // The table takes ownership of the item, and setRowCount(0) on the next read deletes
            // it.
            changes->setItem(row, column, item);
        }
    // Widths are measured from the cells, so this comes after filling; the last column stretches
    // by itself.
    changes->resizeColumnToContents(0);
    changes->resizeColumnToContents(1);
}

} // namespace docreg
