// A report's table for a view: its column titles, its cells as the reader sees them.
#pragma once

#include "reports/Report.h"

#include <QAbstractTableModel>

namespace docreg {

/// Adds no signals of its own, so it needs no meta-object beyond its base's.
class ReportTableModel : public QAbstractTableModel {
public:
    explicit ReportTableModel(QObject* parent = nullptr);

    /// Shows `table` in place of the one shown so far.
    void setTable(ReportTable table);
    const ReportTable& table() const { return table_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ReportTable table_;
};

} // namespace docreg
