// The register grids' tool tips and drops for the documents' files.
#include "ui/RegisterFiles.h"

#include "store/DocumentFiles.h"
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

namespace docreg {

RegisterFiles::RegisterFiles(TDM& dm, std::vector<Grid> grids, QObject* parent)
    : QObject(parent), dm_(dm), grids_(std::move(grids)),
      worker_(std::make_unique<FileWorker>([&dm] { return dm.ADOConnection1.connectionString(); })) {
    for (const Grid& grid : grids_) {
        grid.grid->viewport()->installEventFilter(this);
        grid.grid->viewport()->setAcceptDrops(true);
    }
}

RegisterFiles::~RegisterFiles() = default;

int RegisterFiles::pendingWork() const {
    return worker_->pending();
}

std::optional<int64_t> RegisterFiles::documentAt(const Grid& grid, const QPoint& position) const {
    QModelIndex index = grid.grid->indexAt(position);
    Dataset* dataset = grid.grid->dataset();
    if (!index.isValid() || !dataset || !dataset->active() || !dataset->displayRowRead(index.row()))
        return std::nullopt;
    std::optional<int> number = dataset->findField("number");
    if (!number)
        return std::nullopt;
    Value value = dataset->displayValue(index.row(), *number);
    return value.isInteger() ? std::optional<int64_t>(value.asInteger()) : std::nullopt;
}

QString RegisterFiles::toolTipAt(const Grid& grid, const QPoint& position) {
    QModelIndex index = grid.grid->indexAt(position);
    QString own = index.isValid() ? grid.grid->cellToolTip(index) : QString();
    std::optional<int64_t> document = documentAt(grid, position);
    Connection* connection = dm_.ADOConnection1.connection();
    if (!document || !connection)
        return own;
    int64_t files = DocumentFiles(*connection).fileCount({grid.table, *document});
    if (files == 0)
        return own;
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
                guard([&] {
                    addFilesInBackground(*worker_, {grid.table, *document}, localFiles(*drop->mimeData()), {});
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
