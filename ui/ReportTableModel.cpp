// Report cells as display texts.
#include "ui/ReportTableModel.h"

#include "ui/FieldFormat.h"

namespace docreg {

// Serves one ReportTable to a view as display texts. setTable swaps the whole table inside a model
// reset, so views drop their old indexes before asking again. The counts, cell texts and column
// titles are then read straight from that stored table.
ReportTableModel::ReportTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReportTableModel::setTable(ReportTable table) {
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

int ReportTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no rows beneath them.
    return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.columns.size());
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const {
    // The bounds are checked against the table as it is now: with 3 rows, row 3 gets an empty
    // value instead of reading past the end.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const ReportColumn& column = table_.columns[index.column()];
    if (role == Qt::DisplayRole)
        return toQString(reportCellText(table_.rows[index.row()][index.column()], column.kind, table_.dates));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (column.kind == ReportCellKind::Integer ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return toQString(table_.columns[section].title);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace docreg
