// The data-bound grid: a table view over one data source, with the row indicator and in-place editing.
#pragma once

#include "ui/DatasetTableModel.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <vector>

namespace docreg {

/// An editable grid (registers, reference lists) edits the current row in place: typing edits, the Insert key
/// inserts a row, moving to another row saves a changed row (a saved register reopens on its first row, which
/// then stays current), and a new row left unchanged is dropped when the focus leaves the grid. A row-select
/// grid (assignments, executor lists) selects whole rows and neither edits nor inserts. Both delete the
/// current row with Ctrl+Delete after the question "Delete record?", an open editor or not; the editor's text is
/// then dropped, never written. Text an editor cannot write (no date in a date column) stays in the editor, open,
/// with the error shown, and the grid does not leave the row until it is corrected or given up with Escape. The
/// grid's current row is always the dataset's current row.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(DataSource* source);
    void setColumns(std::vector<GridColumn> columns);
    void setRowSelect(bool rowSelect);
    bool rowSelect() const { return rowSelect_; }

    Dataset* dataset() const { return model_->dataset(); }
    DatasetTableModel* datasetModel() const { return model_; }
    /// The tool tip the cell at `index` shows (see DatasetItemDelegate::toolTipText).
    QString cellToolTip(const QModelIndex& index) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    /// While an editor is open the view stays in its editing state, whatever the mouse does around the editor.
    void mouseMoveEvent(QMouseEvent* event) override;
    /// Every editor opens here, whatever asked for it: a key, a click, a double click or a timer. A click on the
    /// current cell opens its editor once no double click follows; a key or another click before that opens it
    /// at once or gives it up, so no late editor opens on a row the clerk has since left.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    /// Typing belongs to the cell: the view's search by first letters would move the row under the clerk.
    void keyboardSearch(const QString& search) override;
    /// Ctrl+Home and Ctrl+End go to the first and last rows and keep the column.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    /// A press on a row's indicator moves to that row, in the current column, as a click on its cell does.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void onDatasetEvent(DatasetEvent event);
    void onCurrentRowChanged(const QModelIndex& current);
    void onFocusChanged(QWidget* old, QWidget* now);
    void moveDatasetTo(int displayRow);
    void syncCurrentRow();
    /// Rows another desk's change brought in or took away above the top of the view move the view with them, so
    /// the clerk keeps seeing the same documents.
    void keepTopRow();
    void deleteCurrentRow();
    void computeColumnWidths();
    void applyColumnWidths();
    int defaultColumnWidth(int column) const;
    bool holds(const QWidget* widget) const;
    /// The in-place editor now open, or null.
    QWidget* openEditor() const;
    bool writeOpenEditor();
    void dropOpenEditor();
    /// Whether the open editor holds text that failed to write.
    bool holdsRefusedText() const;
    void returnToEditedCell();
    void reselectCurrentLater();
    /// Shows the current row, which a reopen or a refused move may have put out of sight.
    void scrollToCurrent();
    /// Takes the keyboard for a row another control started: the focus, on the row's first editable cell.
    bool takeInput();

    DatasetTableModel* model_;
    bool rowSelect_ = false;
    bool syncing_ = false;
    QPersistentModelIndex editedCell_; ///< where the view last opened an editor
    QPointer<QWidget> refusedEditor_;  ///< an editor whose text failed to write, kept open
    bool committing_ = false;
    bool dropping_ = false;
    int currentColumn_ = 0;   ///< kept across resets, which lose the view's current index
    std::vector<int> widths_; ///< column widths, kept across resets, which lose the header's sizes
    std::vector<bool> resizedByUser_;
    bool applyingWidths_ = false;
    int rowsAboveTop_ = 0; ///< rows being inserted (negative: removed) above the view's top row
    QMetaObject::Connection focusWatch_;
    QTimer* clickedEdit_;               ///< the wait for a double click after a click on the current cell
    QPersistentModelIndex clickedCell_; ///< the cell that click is to open
};

} // namespace docreg
