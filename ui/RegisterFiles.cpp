// The register grids' tool tips and drops for the documents' files.
#include "ui/RegisterFiles.h"

#include "store/DocumentFiles.h"
#include "store/FileChanges.h"
#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/DatasetTableModel.h"
#include "ui/ErrorGuard.h"
#include "ui/FileWorker.h"
#include "ui/FilesAdding.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QToolTip>

#include <algorithm>

namespace docreg {

// Filters the events of each grid's viewport and answers tool tips, drags and drops by the
// document in the row under the mouse. A tool tip takes its count from counts_, which one query
// fills for the rows in view. A drop hands the files to the background worker, whose callback
// erases the document's count so that the next hover reads it again. File changes heard through
// the data module erase counts in the same way.
RegisterFiles::RegisterFiles(TDM& dm, std::vector<Grid> grids, QObject* parent)
    : QObject(parent), dm_(dm), grids_(std::move(grids)),
      worker_(std::make_unique<FileWorker>([&dm] { return dm.ADOConnection1.connectionString(); })) {
    for (const Grid& grid : grids_) {
        // Mouse and drag events of an item view arrive at its viewport, and indexAt() takes
        // viewport coordinates, so event positions need no mapping.
        grid.grid->viewport()->installEventFilter(this);
        grid.grid->viewport()->setAcceptDrops(true);
    }
    fileListening_ = dm_.fileChanges.listen([this](const FileChange& change) { forget(change); });
}

// The listener holds `this`, so it is taken off before the object goes; a change told later would
// otherwise call into a dead object.
RegisterFiles::~RegisterFiles() {
    dm_.fileChanges.stopListening(fileListening_);
}

void RegisterFiles::forget(const FileChange& change) {
    auto kept = counts_.find(change.registerName);
    if (kept == counts_.end())
        return;
    // A change that names no particular documents drops the whole register's counts; one that
    // lists them drops just those, and the neighbours stay counted.
    if (change.anyDocument) {
        counts_.erase(kept);
        return;
    }
    for (int64_t document : change.documents)
        kept->second.erase(document);
}

int RegisterFiles::pendingWork() const {
    return worker_->pending();
}

std::optional<int64_t> RegisterFiles::documentAt(const Grid& grid, const QPoint& position) const {
    QModelIndex index = grid.grid->indexAt(position);
    return index.isValid() ? documentOfRow(grid, index.row()) : std::nullopt;
}

std::optional<int64_t> RegisterFiles::documentOfRow(const Grid& grid, int row) const {
    Dataset* dataset = grid.grid->dataset();
    // A row not yet read counts as having no document, so it gets no file count and takes no drop.
    if (!dataset || !dataset->active() || !dataset->displayRowRead(row))
        return std::nullopt;
    std::optional<int> number = dataset->findField("number");
    if (!number)
        return std::nullopt;
    Value value = dataset->displayValue(row, *number);
    return value.isInteger() ? std::optional<int64_t>(value.asInteger()) : std::nullopt;
}

std::vector<int64_t> RegisterFiles::shownDocuments(const Grid& grid) const {
    std::vector<int64_t> documents;
    QWidget* rows = grid.grid->viewport();
    QModelIndex first = grid.grid->indexAt(QPoint(0, 0));
    QModelIndex last = grid.grid->indexAt(QPoint(0, rows->height() - 1));
    if (!first.isValid())
        return documents;
    // Nothing lies at the bottom edge when the rows end above it, so the model's last row is
    // taken: with 5 rows in a view that has room for 20, `last` is invalid and rows 0 to 4 are
    // walked.
    int lastRow = last.isValid() ? last.row() : grid.grid->model()->rowCount() - 1;
    for (int row = first.row(); row <= lastRow; ++row)
        if (std::optional<int64_t> document = documentOfRow(grid, row))
            documents.push_back(*document);
    return documents;
}

int64_t RegisterFiles::fileCountOf(const Grid& grid, int64_t document) {
    std::string registerName = fileRegisterName(grid.table);
    std::map<int64_t, int64_t>& kept = counts_[registerName];
    if (auto found = kept.find(document); found != kept.end())
        return found->second;
    std::vector<int64_t> shown = shownDocuments(grid);
    // The document asked for joins the query even if the view no longer shows it; without that the
    // final lookup would make up a 0 for it.
    if (std::find(shown.begin(), shown.end(), document) == shown.end())
        shown.push_back(document);
    // The rows shown now replace those kept: the counts follow the clerk's view, however far it scrolls.
    std::map<int64_t, int64_t> counts = DocumentFiles(*dm_.ADOConnection1.connection()).fileCounts(registerName, shown);
    // Cleared after the query has succeeded, so an error thrown by it leaves the earlier counts as
    // they were.
    kept.clear();
    // Documents missing from the query's result are kept as 0. Without that entry each hover over
    // a document without files would query again.
    for (int64_t each : shown)
        kept[each] = counts.count(each) ? counts[each] : 0;
    return kept[document];
}

QString RegisterFiles::toolTipAt(const Grid& grid, const QPoint& position) {
    QModelIndex index = grid.grid->indexAt(position);
    QString own = index.isValid() ? grid.grid->cellToolTip(index) : QString();
    std::optional<int64_t> document = documentAt(grid, position);
    Connection* connection = dm_.ADOConnection1.connection();
    // fileCountOf() dereferences the connection, so without one the tip is just the cell's own
    // text.
    if (!document || !connection)
        return own;
    int64_t files = fileCountOf(grid, *document);
    if (files == 0)
        return own;
    // The count goes on a line of its own under the cell's text, or stands alone where the cell
    // has none.
    return own + (own.isEmpty() ? QString() : QStringLiteral("\n")) +
           QStringLiteral("Файлов в документе: %1").arg(files);
}

bool RegisterFiles::eventFilter(QObject* watched, QEvent* event) {
    for (const Grid& grid : grids_) {
        if (watched != grid.grid->viewport())
            continue;
        switch (event->type()) {
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            QString text;
            // When the guard reports failure no tip is shown, and the event still ends here
            // instead of reaching the view.
            if (!guard([&] { text = toolTipAt(grid, help->pos()); }))
                return true;
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), text, grid.grid->viewport());
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so one cast serves
            // both. The test runs again at each move, as the row under the mouse changes: rows
            // without a document refuse the drop.
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasUrls() && documentAt(grid, drag->position().toPoint()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            std::optional<int64_t> document = documentAt(grid, drop->position().toPoint());
            if (document) {
                // The callback holds its own copies of the register's name and the number, since
                // `document` ends with this handler.
                guard([&] {
                    addFilesInBackground(*worker_, {grid.table, *document}, localFiles(*drop->mimeData()),
                                         [this, registerName = fileRegisterName(grid.table), number = *document] {
                                             counts_[registerName].erase(number);
                                         });
                });
                drop->acceptProposedAction();
            }
            return true;
        }
        default:
            return false;
        }
    }
    return false;
}

} // namespace docreg
