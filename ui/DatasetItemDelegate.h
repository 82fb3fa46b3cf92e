// The in-place editors of a dataset grid (a drop-down for lookup cells, a length-limited line for text cells, each
// within its cell), the cells' paint, the selected look of a decorated row, and the whole text of a cell too narrow
// for it.
#pragma once

#include "ui/CellTextCache.h"

#include <QStyledItemDelegate>

namespace docreg {

class DatasetTableModel;

class DatasetItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    DatasetItemDelegate(DatasetTableModel& model, QObject* parent = nullptr);

    /// Paints as the style does, with the texts of plain cells laid out once (see CellTextCache).
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    /// A lookup editor stores the chosen key; the choice is written as soon as it is made.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    /// A cell's tool tip: its whole text where the cell is too narrow for it, above the row's own tip.
    QString toolTipText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

Q_SIGNALS:
    /// Ctrl+Delete in an editor: it deletes the row, as in the grid, and is not the editor's own key.
    void deleteRowRequested();

protected:
    /// A decorated cell keeps its colour while selected: its own selected background, with white text.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* editor, QEvent* event) override;
    /// A cell too narrow for its text shows the whole text in its tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    DatasetTableModel& model_;
    mutable CellTextCache texts_;
};

} // namespace docreg
