// The grid's keys, row moves, focus handling and column widths.
#include "ui/DBGrid.h"

#include "ui/DatasetItemDelegate.h"
#include "ui/ErrorGuard.h"
#include "ui/MessageBox.h"
#include "ui/RowIndicatorHeader.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace docreg {

namespace {

const int kIndicatorWidth = 14;
const int kRowPadding = 5;
const int kCellPadding = 4;
const int kTitlePadding = 10;

/// How many digits wide a column is by default for a field of this kind.
int defaultCharacters(const FieldDef& def) {
    if (def.kind == FieldKind::Boolean)
        return 5;
    if (def.kind == FieldKind::Text)
        return def.size > 0 ? def.size : 20;
    return 10;
}

} // namespace

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), model_(new DatasetTableModel(this)), clickedEdit_(new QTimer(this)) {
    clickedEdit_->setSingleShot(true);
    connect(clickedEdit_, &QTimer::timeout, this, [this] {
        if (clickedCell_.isValid() && clickedCell_ == currentIndex())
            QTableView::edit(clickedCell_, AllEditTriggers, nullptr);
    });
    setVerticalHeader(new RowIndicatorHeader(this));
    setModel(model_);
    setItemDelegate(new DatasetItemDelegate(*model_, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRowSelect(false);
    setSortingEnabled(false);
    setWordWrap(false);
    setTabKeyNavigation(true);

    QHeaderView* rows = verticalHeader();
    rows->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
    rows->setMinimumSectionSize(fontMetrics().height() + kRowPadding);
    rows->setFixedWidth(kIndicatorWidth);
    connect(model_, &DatasetTableModel::indicatorRowChanged, rows,
            [rows](int row) { rows->headerDataChanged(Qt::Vertical, row, row); });
    QHeaderView* titles = horizontalHeader();
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    model_->setObserver([this](DatasetEvent event) { onDatasetEvent(event); });
    model_->setUpdateHandler([this] { return writeOpenEditor(); });
    model_->setInputHandler([this] { return takeInput(); });
    auto* delegate = static_cast<DatasetItemDelegate*>(itemDelegate());
    connect(delegate, &DatasetItemDelegate::deleteRowRequested, this, &DBGrid::deleteCurrentRow);
    connect(model_, &QAbstractItemModel::modelReset, this, &DBGrid::applyColumnWidths);
    // A reset takes the editors away; the focus one held stays in the grid instead of going nowhere.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus != this && isAncestorOf(focus))
            setFocus(Qt::OtherFocusReason);
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Until a text the editor cannot write is corrected or given up, its cell stays current.
                if (!syncing_ && holdsRefusedText() && current != editedCell_) {
                    returnToEditedCell();
                    return;
                }
                if (current != clickedCell_)
                    clickedEdit_->stop();
                // After a reset the view picks a cell of its own, the first, as the focus comes back to it; the
                // grid's current row is the dataset's all the same.
                if (!syncing_ && !previous.isValid() && current.isValid()) {
                    syncCurrentRow();
                    return;
                }
                if (current.isValid())
                    currentColumn_ = current.column();
                if (current.row() != previous.row())
                    onCurrentRowChanged(current);
            });
    connect(titles, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (applyingWidths_ || column >= static_cast<int>(widths_.size()))
            return;
        widths_[column] = size;
        resizedByUser_[column] = true;
    });
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, &DBGrid::onFocusChanged);
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
        rowsAboveTop_ = first <= rowAt(0) ? last - first + 1 : 0;
    });
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        int top = rowAt(0);
        rowsAboveTop_ = first < top ? -(std::min(last, top - 1) - first + 1) : 0;
    });
    rows->viewport()->installEventFilter(this);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &DBGrid::keepTopRow);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &DBGrid::keepTopRow);
}

void DBGrid::keepTopRow() {
    if (rowsAboveTop_ == 0)
        return;
    int unit = verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : verticalHeader()->defaultSectionSize();
    // The scroll bar takes in the new row count first, so that the value moved to lies within its range.
    executeDelayedItemsLayout();
    updateGeometries();
    verticalScrollBar()->setValue(verticalScrollBar()->value() + rowsAboveTop_ * unit);
    rowsAboveTop_ = 0;
}

DBGrid::~DBGrid() {
    // A grid that has the focus loses it in QWidget's destructor, after this part of it is gone.
    disconnect(focusWatch_);
}

void DBGrid::setDataSource(DataSource* source) {
    model_->setDataSource(source);
}

void DBGrid::setColumns(std::vector<GridColumn> columns) {
    model_->setColumns(std::move(columns));
    resizedByUser_.assign(model_->columns().size(), false);
    computeColumnWidths();
    syncCurrentRow();
}

void DBGrid::setRowSelect(bool rowSelect) {
    rowSelect_ = rowSelect;
    model_->setReadOnly(rowSelect);
    setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setEditTriggers(rowSelect ? QAbstractItemView::NoEditTriggers
                              : QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

int DBGrid::defaultColumnWidth(int column) const {
    const GridColumn& design = model_->columns()[column];
    QFontMetrics metrics(font());
    int titleWidth = metrics.horizontalAdvance(design.title) + kTitlePadding;
    auto field = model_->fieldIndex(column);
    if (!field)
        return titleWidth;
    int fieldWidth = defaultCharacters(dataset()->fieldDef(*field)) * metrics.horizontalAdvance(QLatin1Char('0'));
    return std::max(titleWidth, fieldWidth + kCellPadding);
}

void DBGrid::computeColumnWidths() {
    const auto& columns = model_->columns();
    widths_.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        if (!resizedByUser_[i])
            widths_[i] = columns[i].width > 0 ? columns[i].width : defaultColumnWidth(static_cast<int>(i));
    applyColumnWidths();
}

void DBGrid::applyColumnWidths() {
    applyingWidths_ = true;
    for (size_t i = 0; i < widths_.size(); ++i)
        setColumnWidth(static_cast<int>(i), widths_[i]);
    applyingWidths_ = false;
}

void DBGrid::onDatasetEvent(DatasetEvent event) {
    // Between a row's coming and going the view is mid-change; it catches up when the row is in or out.
    if (event == DatasetEvent::RowsAboutToBeInserted || event == DatasetEvent::RowsAboutToBeRemoved)
        return;
    if (event == DatasetEvent::Opened)
        computeColumnWidths();
    // An editor belongs to the row being edited: once the row is saved, cancelled or left by another control,
    // what it holds is either written already or to be dropped.
    bool leftRow = event == DatasetEvent::Scrolled ||
                   (event == DatasetEvent::StateChanged && dataset()->state() == DatasetState::Browse);
    if (leftRow)
        dropOpenEditor();
    syncCurrentRow();
    if (event == DatasetEvent::Opened || event == DatasetEvent::DataReset || event == DatasetEvent::Scrolled)
        scrollToCurrent();
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // The view's own wait for a double click would open the editor on whatever cell is current when it ends.
    if (trigger == SelectedClicked) {
        if (!(editTriggers() & SelectedClicked) || !index.isValid())
            return false;
        clickedCell_ = index;
        clickedEdit_->start(QApplication::doubleClickInterval());
        return true;
    }
    if (trigger != NoEditTriggers)
        clickedEdit_->stop();
    bool opened = QTableView::edit(index, trigger, event);
    if (opened && state() == QAbstractItemView::EditingState)
        editedCell_ = index;
    return opened;
}

QWidget* DBGrid::openEditor() const {
    // The view holds one editor at a time. Its editing state is no sign of one: a press on the edited cell's grid
    // line and a drag end that state with the editor still open, whose text a save would then leave out.
    return editedCell_.isValid() ? indexWidget(editedCell_) : nullptr;
}

bool DBGrid::writeOpenEditor() {
    QWidget* editor = openEditor();
    if (!editor)
        return true;
    commitData(editor);
    return editor != refusedEditor_;
}

void DBGrid::dropOpenEditor() {
    if (QWidget* editor = openEditor()) {
        dropping_ = true;
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        dropping_ = false;
    }
}

void DBGrid::commitData(QWidget* editor) {
    // The error box of a refused text takes the focus from the editor, which would commit it again.
    if (committing_)
        return;
    committing_ = true;
    model_->clearWriteFailure();
    QTableView::commitData(editor);
    refusedEditor_ = model_->lastWriteFailed() ? editor : nullptr;
    committing_ = false;
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // While its text is being written the editor stays: an error box then takes the focus, and the editor's loss
    // of it asks to close it before the write has told whether the text could be written.
    if (committing_ && !dropping_)
        return;
    if (editor == refusedEditor_ && !dropping_ && hint != QAbstractItemDelegate::RevertModelCache) {
        // Kept open, with the focus back, for the clerk to correct; Escape gives the text up.
        QPointer<QWidget> kept(editor);
        QTimer::singleShot(0, this, [kept] {
            if (kept)
                kept->setFocus();
        });
        return;
    }
    refusedEditor_ = nullptr;
    QTableView::closeEditor(editor, hint);
}

void DBGrid::returnToEditedCell() {
    syncing_ = true;
    selectionModel()->setCurrentIndex(editedCell_, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
    reselectCurrentLater();
}

bool DBGrid::holdsRefusedText() const {
    return refusedEditor_ && openEditor() == refusedEditor_;
}

bool DBGrid::takeInput() {
    if (rowSelect_ || !isVisible() || !model_->active() || !window()->isActiveWindow())
        return false;
    int row = dataset()->displayCurrentRow();
    int column = 0;
    while (column < model_->columnCount() && !(model_->flags(model_->index(row, column)) & Qt::ItemIsEditable))
        ++column;
    if (row < 0 || column == model_->columnCount())
        return false;
    currentColumn_ = column;
    syncCurrentRow();
    setFocus(Qt::OtherFocusReason);
    return true;
}

void DBGrid::syncCurrentRow() {
    int row = model_->active() ? dataset()->displayCurrentRow() : -1;
    if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0)
        return;
    QModelIndex target = model_->index(row, std::min(currentColumn_, model_->columnCount() - 1));
    if (currentIndex() == target)
        return;
    syncing_ = true;
    auto command = QItemSelectionModel::ClearAndSelect;
    selectionModel()->setCurrentIndex(target, rowSelect_ ? command | QItemSelectionModel::Rows : command);
    syncing_ = false;
}

void DBGrid::onCurrentRowChanged(const QModelIndex& current) {
    if (syncing_ || !current.isValid())
        return;
    guard([&] { moveDatasetTo(current.row()); });
    syncCurrentRow();
    if (currentIndex().row() != current.row())
        reselectCurrentLater();
}

void DBGrid::reselectCurrentLater() {
    // A click selects and shows its cell after the current cell has moved, and so after the grid put it back.
    QTimer::singleShot(0, this, [this] {
        auto command = QItemSelectionModel::ClearAndSelect;
        if (!currentIndex().isValid())
            return;
        selectionModel()->select(currentIndex(), rowSelect_ ? command | QItemSelectionModel::Rows : command);
        scrollToCurrent();
    });
}

void DBGrid::scrollToCurrent() {
    if (!currentIndex().isValid())
        return;
    // After a reset the scroll bar still has the range of no rows until the view lays its rows out again.
    executeDelayedItemsLayout();
    updateGeometries();
    scrollTo(currentIndex());
}

void DBGrid::moveDatasetTo(int displayRow) {
    if (!model_->active())
        return;
    Dataset& data = *dataset();
    int from = data.displayCurrentRow();
    if (displayRow == from)
        return;
    // The rows below a row being inserted move up one once it is saved (it is shown last) or dropped.
    int target = data.state() == DatasetState::Insert && displayRow > from ? displayRow - 1 : displayRow;
    // A save that reopened the register leaves its first row current, and there the grid stays.
    if (data.finishEditing())
        return;
    data.moveTo(target);
}

void DBGrid::keyboardSearch(const QString& search) {
    if (rowSelect_)
        QTableView::keyboardSearch(search);
}

QModelIndex DBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    bool toEnd = cursorAction == MoveEnd;
    if ((cursorAction != MoveHome && !toEnd) || !(modifiers & Qt::ControlModifier) || model_->rowCount() == 0)
        return QTableView::moveCursor(cursorAction, modifiers);
    int column = currentIndex().isValid() ? currentIndex().column() : currentColumn_;
    return model_->index(toEnd ? model_->rowCount() - 1 : 0, column);
}

bool DBGrid::eventFilter(QObject* watched, QEvent* event) {
    // The view selects a row by its indicator only where whole rows are selected, and the indicator takes a press
    // near a row's edge for the start of a resize, which its fixed rows refuse.
    if (watched == verticalHeader()->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        int row = verticalHeader()->logicalIndexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (row >= 0 && model_->columnCount() > 0)
            setCurrentIndex(model_->index(row, std::min(currentColumn_, model_->columnCount() - 1)));
    }
    return QTableView::eventFilter(watched, event);
}

void DBGrid::mousePressEvent(QMouseEvent* event) {
    clickedEdit_->stop();
    QTableView::mousePressEvent(event);
    // The edited cell's grid line is the cell's, not its editor's: the click took the focus from the editor.
    QWidget* editor = openEditor();
    if (editor && indexAt(event->position().toPoint()) == editedCell_)
        editor->setFocus(Qt::MouseFocusReason);
}

void DBGrid::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    // A drag from a press the editor did not take starts the view's selecting, whose release would leave the view
    // out of its editing state with the editor still open.
    if (openEditor() && state() != QAbstractItemView::EditingState)
        setState(QAbstractItemView::EditingState);
}

QString DBGrid::cellToolTip(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return static_cast<DatasetItemDelegate*>(itemDelegate())->toolTipText(option, index);
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    // A key pressed before a clicked cell's editor opened decides for it: typing opens it now, any other key
    // gives it up.
    clickedEdit_->stop();
    // Without an open dataset the grid has no rows to act on, and its keys do nothing.
    Dataset* data = model_->active() ? dataset() : nullptr;
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier && !rowSelect_) {
        if (data)
            guard([&] { data->insert(); });
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        deleteCurrentRow();
        return;
    }
    if (event->key() == Qt::Key_Escape && data && data->state() != DatasetState::Browse) {
        guard([&] { data->cancel(); });
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::deleteCurrentRow() {
    if (!model_->active())
        return;
    Dataset& data = *dataset();
    if (data.state() != DatasetState::Insert && data.isEmpty())
        return;
    // What an open editor holds is not written: the row is to go, or, on Cancel, to stay as it is.
    dropOpenEditor();
    if (MessageBox::confirmDelete(this))
        guard([&] { data.deleteRecord(); });
}

bool DBGrid::holds(const QWidget* widget) const {
    return widget == this || isAncestorOf(widget);
}

void DBGrid::onFocusChanged(QWidget* old, QWidget* now) {
    if (!old || !now || !holds(old) || holds(now) || now->window() != window() || !model_->active())
        return;
    // A refused text keeps its row, and the focus comes back to it.
    if (holdsRefusedText())
        return;
    Dataset& data = *dataset();
    if (data.state() == DatasetState::Insert && !data.modified())
        guard([&] { data.cancel(); });
}

} // namespace docreg
