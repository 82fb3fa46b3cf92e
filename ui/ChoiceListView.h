// The list of a lookup drop-down: one column of rows of one height, laid out by arithmetic alone.
#pragma once

#include <QAbstractItemView>

#include <utility>

namespace docreg {

/// Where a row is, which row is at a point and how far the list scrolls follow from the row count and the one row
/// height, so that a list of four million choices opens as quickly as a short one: Qt's list and table views keep
/// an entry per row (a list view's layout, a table's row header), made and filled when the list first shows.
class ChoiceListView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit ChoiceListView(QWidget* parent = nullptr);

    /// The height of every row (the model's size hint of its first item, as the drop-down learns it).
    void setRowHeight(int height);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    /// From the rows shown only: Qt's own answer asks the delegate for every row.
    int sizeHintForColumn(int column) const override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int rows() const;
    /// The rows at least partly within the viewport's vertical span from `top` to `bottom`.
    std::pair<int, int> rowsBetween(int top, int bottom) const;
    int rowsPerPage() const;

    int rowHeight_ = 1;
};

} // namespace docreg
