// The table model over one dataset: translates the dataset's events into Qt's model signals.
#pragma once

#include "ui/DataLink.h"
#include "ui/RowReading.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace docreg {

/// One grid column: the field it shows (by name), its title and its width in pixels (0: the field's default).
struct GridColumn {
    std::string fieldName;
    QString title;
    int width = 0;
    /// A field whose value is the tool tip of the column's cells where it is not empty (a register's index over its
    /// number), before the row's own tool tip.
    std::string toolTipField = {};
};

/// How a whole row is drawn beyond its values: its colours, unselected and selected, and a tool tip.
struct RowDecoration {
    QColor text;
    QColor background;
    QColor selectedBackground; ///< drawn with white text
    QString toolTip;
};

/// Decides a row's decoration from the dataset's display row as it is now, or none for a plain row. Asked each
/// time a cell is painted, so it must be quick and must not throw.
using RowDecorator = std::function<std::optional<RowDecoration>(const Dataset& dataset, int displayRow)>;

/// Rows are the dataset's display rows, the row being inserted included; a view reads only the rows it shows,
/// so a register of a million documents costs nothing until scrolled to. A row the dataset has counted but not
/// read yet (see Dataset::setPagedReading) shows empty while the rows are read, at once, from the event loop;
/// the rest comes in slices while the window is idle. Columns are fields found by name when
/// the dataset opens. The current row carries the row indicator in the vertical header. A close followed by an
/// open before the event loop runs again (a register's reopen after every save) reaches the views as rows
/// changed, added or removed at the end, not as a reset, so that they keep their layout; a close alone empties
/// the model once the event loop runs.
class DatasetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// The key stored for a lookup cell; a lookup editor writes the chosen key through this role.
    static constexpr int LookupKeyRole = Qt::UserRole + 1;
    /// The background of a decorated cell while it is selected (a QColor); none for a plain row.
    static constexpr int SelectedBackgroundRole = Qt::UserRole + 2;

    explicit DatasetTableModel(QObject* parent = nullptr);

    /// Binds to `source`, or unbinds with null.
    void setDataSource(DataSource* source);
    Dataset* dataset() const { return link_.dataset(); }
    bool active() const { return link_.active(); }

    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return columns_; }
    /// The index of the field `column` shows, or nothing while the dataset has no such field.
    std::optional<int> fieldIndex(int column) const;
    /// No cell can be edited.
    void setReadOnly(bool readOnly);
    /// Rows decorated by `decorator` (colours and tool tip roles); an empty one leaves every row plain.
    void setRowDecorator(RowDecorator decorator) { decorator_ = std::move(decorator); }

    /// Runs after the model has followed each dataset event; it must not throw.
    void setObserver(std::function<void(DatasetEvent)> observer) { observer_ = std::move(observer); }
    /// Asked before another control acts on the dataset, to write what a view still holds; see DataLink.
    void setUpdateHandler(std::function<bool()> handler) { link_.setUpdateHandler(std::move(handler)); }
    /// Asked to take the keyboard for a row another control started; see DataLink.
    void setInputHandler(std::function<bool()> handler) { link_.setInputHandler(std::move(handler)); }

    /// Puts the dataset into edit as typing in the cell of the current row begins; an error shows in the error
    /// box. Returns whether the row is being edited.
    bool beginEdit(const QModelIndex& index);
    /// Whether a setData since clearWriteFailure() failed (its error was shown).
    bool lastWriteFailed() const { return lastWriteFailed_; }
    void clearWriteFailure() { lastWriteFailed_ = false; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// An item delegate asks for all its roles at once: the cell's field and its row's decoration are found once
    /// for them.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Edits the dataset's current row: puts it into edit and sets the field. An error shows in the error box
    /// and leaves the value as it was; text equal to the current value changes nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    /// The row indicator came to `row` or left it: the vertical header repaints that section. Not told as a change
    /// of the header's data, which would have a table view lay out and repaint every row at each move.
    void indicatorRowChanged(int row);

private:
    /// A row's decoration, decided at its first use by one request for a cell's roles.
    using DecorationOnce = std::optional<std::optional<RowDecoration>>;
    QVariant cellData(const QModelIndex& index, int role, DecorationOnce& decoration) const;
    /// A value that could not be read (a page of a register) shows empty, and its error in the error box, once.
    void reportReadFailure(const QString& message) const;
    void onDatasetEvent(DatasetEvent event);
    /// Rows another desk's change inserts, removes or changes as the dataset merges it.
    void followRows(DatasetEvent event, RowRange rows);
    void resetRows();
    /// At an open that follows a close at once: the rows, the indicator and the values the open changed (every
    /// value where it cannot tell), without a reset.
    void followReopen();
    void resolveFields();
    void updateIndicator();
    void writeCell(int column, const QVariant& value, int role);

    DataLink link_;
    std::vector<GridColumn> columns_;
    std::vector<std::optional<int>> fields_;
    bool readOnly_ = false;
    bool lastWriteFailed_ = false;
    int rows_ = 0;
    int indicatorRow_ = -1;
    bool closePending_ = false;             ///< closed, the rows kept for an open that may follow at once
    mutable bool askedWhileClosed_ = false; ///< a view was shown nothing while closePending_
    std::function<void(DatasetEvent)> observer_;
    RowDecorator decorator_;
    RowReading* rowReading_;
    mutable bool reportingFailure_ = false;
};

} // namespace docreg
