// The drop-down list's geometry, keys, selection and painting.
#include "ui/ChoiceListView.h"

#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace docreg {

namespace {

/// The column of the choices' texts, the only one shown.
constexpr int kColumn = 0;

} // namespace

// Scrolling per pixel makes the scroll bar's value a pixel offset, which the geometry methods
// below add and subtract directly.
ChoiceListView::ChoiceListView(QWidget* parent) : QAbstractItemView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// At least 1, because indexAt, rowsBetween and rowsPerPage divide by it. The content's height
// changes with it, so the scroll range is worked out again before repainting.
void ChoiceListView::setRowHeight(int height) {
    rowHeight_ = std::max(height, 1);
    updateGeometries();
    viewport()->update();
}

// Counts 0 without a model, which lets moveCursor and rowsBetween do with a test for an empty
// list.
int ChoiceListView::rows() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

// In viewport coordinates: with rows 20 high and an offset of 30, row 5 starts at 5 * 20 - 30 =
// 70. An index of another parent or column has an empty rectangle.
QRect ChoiceListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != kColumn)
        return {};
    return {0, index.row() * rowHeight_ - verticalOffset(), viewport()->width(), rowHeight_};
}

// Works out the wanted offset in content pixels; the scroll bar limits it to its range, so no case
// has to check the ends.
void ChoiceListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid())
        return;
    const int top = index.row() * rowHeight_;
    const int height = viewport()->height();
    int value = verticalScrollBar()->value();
    switch (hint) {
    case PositionAtTop:
        value = top;
        break;
    case PositionAtBottom:
        value = top + rowHeight_ - height;
        break;
    case PositionAtCenter:
        value = top - (height - rowHeight_) / 2;
        break;
    case EnsureVisible:
        // Moves by the least that shows the whole row. With offset 40, height 100 and rows of 20,
        // row 7 ends at 160, beyond 140, so the offset becomes 60; a row already in view changes
        // nothing.
        if (top < value)
            value = top;
        else if (top + rowHeight_ > value + height)
            value = top + rowHeight_ - height;
        break;
    }
    verticalScrollBar()->setValue(value);
}

// A negative y is refused beforehand because division rounds toward zero: -5 / 20 would give row
// 0. A point below the last row gives an invalid index.
QModelIndex ChoiceListView::indexAt(const QPoint& point) const {
    if (!model() || point.x() < 0 || point.x() >= viewport()->width() || point.y() < 0)
        return {};
    const int row = (point.y() + verticalOffset()) / rowHeight_;
    return row < rows() ? model()->index(row, kColumn, rootIndex()) : QModelIndex();
}

// Measures the rows now in the viewport, not the whole list, so the cost does not grow with the
// list and the width can change as it scrolls. -1 means no hint.
int ChoiceListView::sizeHintForColumn(int column) const {
    if (!model() || column != kColumn)
        return -1;
    auto [first, last] = rowsBetween(0, viewport()->height());
    int width = 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = first; row <= last; ++row)
        width = std::max(width, itemDelegateForIndex(model()->index(row, column, rootIndex()))
                                    ->sizeHint(option, model()->index(row, column, rootIndex()))
                                    .width());
    return width;
}

int ChoiceListView::verticalOffset() const {
    return verticalScrollBar()->value();
}

// At least 1, so that the page keys still move in a viewport lower than one row.
int ChoiceListView::rowsPerPage() const {
    return std::max(viewport()->height() / rowHeight_, 1);
}

// Moves are clamped, not wrapped: page down from row 7 by 5 in a list of 10 gives 12, hence row 9.
// Without a current row the start is -1, so down goes to row 0, and up is clamped to it too.
QModelIndex ChoiceListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int count = rows();
    if (count == 0)
        return {};
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    int row = current;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = current - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = current + 1;
        break;
    case MovePageUp:
        row = current - rowsPerPage();
        break;
    case MovePageDown:
        row = current + rowsPerPage();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    return model()->index(std::clamp(row, 0, count - 1), kColumn, rootIndex());
}

// The first and last row touched by a span of viewport heights, both included: offset 30 and rows
// of 20 turn 0 to 99 into rows 1 to 6. An empty list gives 0 and -1, so a loop from first to last
// does not run. A span past the end is clamped to the last row.
std::pair<int, int> ChoiceListView::rowsBetween(int top, int bottom) const {
    const int count = rows();
    if (count == 0 || bottom < top)
        return {0, -1};
    const int first = std::clamp((top + verticalOffset()) / rowHeight_, 0, count - 1);
    const int last = std::clamp((bottom + verticalOffset()) / rowHeight_, 0, count - 1);
    return {first, last};
}

void ChoiceListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!model())
        return;
    // The rectangle may have been dragged upwards; normalizing it puts top above bottom, as
    // rowsBetween expects.
    auto [first, last] = rowsBetween(rect.normalized().top(), rect.normalized().bottom());
    if (last < first)
        return;
    QItemSelection selection(model()->index(first, kColumn, rootIndex()), model()->index(last, kColumn, rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion ChoiceListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        // One rectangle covers a whole range, as rows are equally high and adjoin: rows 2 to 4 of
        // 20 at offset 0 give y 40 and height 60.
        const int top = range.top() * rowHeight_ - verticalOffset();
        region += QRect(0, top, viewport()->width(), (range.bottom() - range.top() + 1) * rowHeight_);
    }
    return region;
}

// Paints just the rows that the exposed area touches, so the cost follows the area and not the
// length of the list.
void ChoiceListView::paintEvent(QPaintEvent* event) {
    if (!model())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    auto [first, last] = rowsBetween(area.top(), area.bottom());
    const QModelIndex current = currentIndex();
    const QModelIndex hover = indexAt(viewport()->mapFromGlobal(QCursor::pos()));
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, kColumn, rootIndex());
        QStyleOptionViewItem cell = option;
        cell.rect = visualRect(index);
        // The shared option describes the whole view, so its selection, focus and hover flags are
        // cleared and then set again for each row by itself.
        cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
        if (selectionModel()->isSelected(index))
            cell.state |= QStyle::State_Selected;
        if (index == current && hasFocus())
            cell.state |= QStyle::State_HasFocus;
        if (index == hover)
            cell.state |= QStyle::State_MouseOver;
        itemDelegateForIndex(index)->paint(&painter, cell, index);
    }
}

// The range ends where the last row meets the bottom: 30 rows of 20 in a height of 200 give 0 to
// 400, and a list that fits gives 0. It has to follow changes of row count, row height and
// viewport size.
void ChoiceListView::updateGeometries() {
    const int height = viewport()->height();
    verticalScrollBar()->setSingleStep(rowHeight_);
    verticalScrollBar()->setPageStep(height);
    // Multiplied in 64 bits, since a long list's height in pixels could overflow an int before the
    // clamp.
    const int64_t content = static_cast<int64_t>(rows()) * rowHeight_;
    verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<int64_t>(content - height, 0, INT_MAX)));
    QAbstractItemView::updateGeometries();
}

void ChoiceListView::scrollContentsBy(int dx, int dy) {
    // Shifts the pixels already painted, so that just the uncovered strip needs painting; the
    // rows' places follow from the scroll bar's value.
    viewport()->scroll(dx, dy);
}

} // namespace docreg
