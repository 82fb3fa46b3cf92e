// Reading cells from the dataset and following its events.
#include "ui/DatasetTableModel.h"

#include "ui/ErrorGuard.h"
#include "ui/ErrorText.h"
#include "ui/FieldFormat.h"
#include "ui/Glyphs.h"

#include <QStringList>
#include <QTimer>

#include <stdexcept>

namespace docreg {

namespace {

// Shows a dataset's display rows to a Qt view as a table and writes edited cells back to its
// current row. Dataset events arrive through the link and become the model's row, reset and
// repaint signals; rows_ and indicatorRow_ hold what the view has been told, which may lag behind
// the dataset. A close is held back for a moment, so that a reopen right after it changes rows in
// place instead of resetting the view. Cell reads catch errors and report them later, while writes
// go through guard.
const QIcon& indicatorIcon(DatasetState state) {
    static const QIcon current = glyphIcon(Glyph::CurrentRow);
    static const QIcon editing = glyphIcon(Glyph::EditingRow);
    static const QIcon inserting = glyphIcon(Glyph::InsertingRow);
    if (state == DatasetState::Edit)
        return editing;
    if (state == DatasetState::Insert)
        return inserting;
    return current;
}

bool isNumber(FieldKind kind) {
    return kind == FieldKind::Counter || kind == FieldKind::Integer;
}

} // namespace

DatasetTableModel::DatasetTableModel(QObject* parent)
    : QAbstractTableModel(parent),
      rowReading_(new RowReading([this] { return active() ? dataset() : nullptr; },
                                 [this] {
                                     if (rows_ > 0 && !columns_.empty())
                                         Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
                                 },
                                 this)) {
    link_.setHandler([this](DatasetEvent event) { onDatasetEvent(event); });
}

void DatasetTableModel::setDataSource(DataSource* source) {
    // Binding calls the handler before it returns, so closePending_ may be set by now. Unbinding a
    // source that showed 5 rows, for example, leaves rows_ at 5 with the close pending.
    link_.setDataSource(source);
    // Unbound, or bound to a closed dataset: no open follows.
    if (closePending_ && !active()) {
        closePending_ = false;
        resetRows();
    }
}

void DatasetTableModel::setColumns(std::vector<GridColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    resolveFields();
    endResetModel();
}

void DatasetTableModel::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
}

std::optional<int> DatasetTableModel::fieldIndex(int column) const {
    if (column < 0 || column >= static_cast<int>(fields_.size()))
        return std::nullopt;
    return fields_[column];
}

// Keeps fields_ as long as columns_, entry for entry. A column stays without a field while the
// dataset is closed or has no field of that name; its cells are then blank and cannot be edited.
void DatasetTableModel::resolveFields() {
    fields_.assign(columns_.size(), std::nullopt);
    Dataset* data = dataset();
    if (!data || !data->active())
        return;
    for (size_t i = 0; i < columns_.size(); ++i)
        fields_[i] = data->findField(columns_[i].fieldName);
}

// Starts the view afresh, which costs it its selection, current cell and open editor. The other
// paths avoid this where they can tell the view exactly what changed.
void DatasetTableModel::resetRows() {
    beginResetModel();
    resolveFields();
    rows_ = active() ? dataset()->displayRowCount() : 0;
    indicatorRow_ = active() ? dataset()->displayCurrentRow() : -1;
    endResetModel();
}

// Takes a close and the open after it as one change. A different row count is told as rows added
// or removed at the end: from 10 rows to 12 inserts rows 10 and 11, from 10 to 7 removes rows 7 to
// 9. The repaint afterwards puts right the rows whose contents moved.
void DatasetTableModel::followReopen() {
    closePending_ = false;
    // A held-back close leaves fields_ alone, so these are still the fields shown before it.
    const std::vector<std::optional<int>> fieldsBefore = fields_;
    resolveFields();
    int rows = dataset()->displayRowCount();
    // Only the rows the reopen changed need painting again, when every other still shows what it showed: the
    // same rows in the same places, the same fields, and nothing painted while the dataset was closed.
    const std::optional<std::vector<int>>& changed = dataset()->rowsChangedByReopen();
    const bool inPlace = changed && rows == rows_ && fields_ == fieldsBefore && !askedWhileClosed_;
    askedWhileClosed_ = false;
    if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    if (indicatorRow_ >= rows_)
        indicatorRow_ = -1;
    updateIndicator();
    if (rows_ == 0 || columns_.empty())
        return;
    if (!inPlace) {
        Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        return;
    }
    for (int row : *changed)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Signals both the row the mark leaves and the row it enters. When the row stays the same it is
// signalled once, since its icon may still change with the dataset's state.
void DatasetTableModel::updateIndicator() {
    int row = active() ? dataset()->displayCurrentRow() : -1;
    int previous = indicatorRow_;
    indicatorRow_ = row;
    if (previous >= 0 && previous < rows_)
        Q_EMIT indicatorRowChanged(previous);
    if (row >= 0 && row < rows_ && row != previous)
        Q_EMIT indicatorRowChanged(row);
}

void DatasetTableModel::onDatasetEvent(DatasetEvent event) {
    // Another event instead of the reopen ends the wait: the old rows are dropped first, so that
    // the event is handled against the dataset's present rows.
    if (closePending_ && event != DatasetEvent::Opened) {
        closePending_ = false;
        resetRows();
    }
    // Compares the dataset's count with the one the view knows. The row events below differ here
    // by their nature and ignore it; for a scroll or state change a difference means rows came or
    // went untold, and only a reset brings the view back in step.
    bool countChanged = (active() ? dataset()->displayRowCount() : 0) != rows_;
    switch (event) {
    case DatasetEvent::RowsAboutToBeInserted:
    case DatasetEvent::RowsInserted:
    case DatasetEvent::RowsAboutToBeRemoved:
    case DatasetEvent::RowsRemoved:
    case DatasetEvent::RowsChanged:
        followRows(event, dataset()->eventRows());
        break;
    case DatasetEvent::Opened:
        if (closePending_)
            followReopen();
        else
            resetRows();
        rowReading_->readWhileIdle();
        break;
    case DatasetEvent::Closed:
        // What a view asks meanwhile finds the dataset closed, and shows nothing.
        closePending_ = rows_ > 0;
        // Waits for the event loop, so a close and open within one operation reach followReopen.
        // The timer checks again because an open or another event may have settled the close by
        // the time it fires.
        if (closePending_)
            QTimer::singleShot(0, this, [this] {
                if (closePending_ && !active()) {
                    closePending_ = false;
                    resetRows();
                }
            });
        else
            resetRows();
        break;
    case DatasetEvent::DataReset:
        resetRows();
        break;
    case DatasetEvent::Scrolled:
    case DatasetEvent::StateChanged:
    case DatasetEvent::RowChanged:
        if (countChanged) {
            resetRows();
            break;
        }
        updateIndicator();
        // Only a change of values repaints the row: entering edit changes none, and a repaint would refill an
        // editor that is being typed in.
        bool valuesChanged = event == DatasetEvent::RowChanged ||
                             (event == DatasetEvent::StateChanged && dataset()->state() == DatasetState::Browse);
        // updateIndicator has just run, so indicatorRow_ is the dataset's current row, the one
        // repainted here.
        if (valuesChanged && indicatorRow_ >= 0 && !columns_.empty())
            Q_EMIT dataChanged(index(indicatorRow_, 0), index(indicatorRow_, columnCount() - 1));
        break;
    }
    // Told last, when rows_ and the indicator already follow the event. After a close that is
    // still held back, though, rows_ keeps the old count.
    if (observer_)
        observer_(event);
}

// Passes the dataset's row events on to the view. Qt needs each begin call matched by its end call
// with the same rows, so rows_ changes only between the two, on the event that follows the change.
void DatasetTableModel::followRows(DatasetEvent event, RowRange rows) {
    int last = rows.first + rows.count - 1;
    if (rows.count <= 0)
        return;
    if (event == DatasetEvent::RowsChanged) {
        if (!columns_.empty())
            Q_EMIT dataChanged(index(rows.first, 0), index(last, columnCount() - 1));
        return;
    }
    switch (event) {
    case DatasetEvent::RowsAboutToBeInserted:
        beginInsertRows(QModelIndex(), rows.first, last);
        break;
    case DatasetEvent::RowsInserted:
        rows_ += rows.count;
        // The mark moves with its row: at row 4, with 2 rows inserted at row 1, it goes to row 6.
        if (indicatorRow_ >= rows.first)
            indicatorRow_ += rows.count;
        endInsertRows();
        break;
    case DatasetEvent::RowsAboutToBeRemoved:
        beginRemoveRows(QModelIndex(), rows.first, last);
        break;
    // Only RowsRemoved gets here, as RowsChanged has returned above. With rows 2 to 4 removed, a
    // mark at row 6 moves to row 3.
    default:
        rows_ -= rows.count;
        if (indicatorRow_ > last)
            indicatorRow_ -= rows.count;
        endRemoveRows();
        break;
    }
}

int DatasetTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DatasetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Views call this while painting, and an exception must not pass through Qt's code, so a failed
// read gives an empty value and a message.
QVariant DatasetTableModel::data(const QModelIndex& index, int role) const {
    try {
        DecorationOnce decoration;
        return cellData(index, role, decoration);
    } catch (const std::exception& e) {
        reportReadFailure(errorText(e));
        return {};
    }
}

// Answers several roles of one cell with one shared decoration, so the decorator runs at most once
// for them. If one role fails, all are cleared, and no half-filled cell is painted.
void DatasetTableModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    try {
        DecorationOnce decoration;
        for (QModelRoleData& roleData : roleDataSpan)
            roleData.setData(cellData(index, roleData.role(), decoration));
    } catch (const std::exception& e) {
        reportReadFailure(errorText(e));
        for (QModelRoleData& roleData : roleDataSpan)
            roleData.clearData();
    }
}

void DatasetTableModel::reportReadFailure(const QString& message) const {
    // Every cell of the page would fail alike; one box says it, after the painting.
    if (reportingFailure_)
        return;
    reportingFailure_ = true;
    // The box is put off to the event loop because opening one inside a paint could start another
    // paint of the same cells. The flag falls only after showErrorBox returns.
    QTimer::singleShot(0, this, [this, message] {
        showErrorBox(message);
        reportingFailure_ = false;
    });
}

QVariant DatasetTableModel::cellData(const QModelIndex& index, int role, DecorationOnce& decoration) const {
    if (!index.isValid() || index.row() >= rows_ || !active()) {
        // Notes that a view got a blank for a row it still counts, so that followReopen repaints
        // everything instead of only the changed rows.
        askedWhileClosed_ = askedWhileClosed_ || closePending_;
        return {};
    }
    auto field = fieldIndex(index.column());
    if (!field)
        return {};
    const Dataset& data = *dataset();
    const FieldDef& def = data.fieldDef(*field);
    // Alignment depends on the field alone, so it is answered before the check for an unread row.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (isNumber(def.kind) ? Qt::AlignRight : Qt::AlignLeft));
    // An unread row is left blank and its reading handed to rowReading_, so that a paint does not
    // fetch it here.
    if (!data.displayRowRead(index.row())) {
        rowReading_->readAllSoon();
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return displayText(def, data.displayValue(index.row(), *field));
    case Qt::EditRole:
        return editText(def, data.displayValue(index.row(), *field));
    case Qt::ToolTipRole: {
        QStringList tips;
        const std::string& tipField = columns_[index.column()].toolTipField;
        if (std::optional<int> tip = tipField.empty() ? std::nullopt : data.findField(tipField)) {
            QString text = displayText(data.fieldDef(*tip), data.displayValue(index.row(), *tip));
            if (!text.isEmpty())
                tips << text;
        }
        // Two levels of optional: the outer one empty means the decorator has not been asked, the
        // inner one empty means the row has no decoration. The conditional yields the inner type,
        // so its nullopt is kept as an answer; assigning a bare nullopt would empty the outer
        // level and make the dereference below invalid.
        if (!decoration)
            decoration = decorator_ ? decorator_(data, index.row()) : std::nullopt;
        if (*decoration)
            tips << (*decoration)->toolTip;
        return tips.isEmpty() ? QVariant() : QVariant(tips.join(QLatin1Char('\n')));
    }
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
    case SelectedBackgroundRole: {
        if (!decoration)
            decoration = decorator_ ? decorator_(data, index.row()) : std::nullopt;
        const std::optional<RowDecoration>& row = *decoration;
        if (!row)
            return {};
        if (role == Qt::ForegroundRole)
            return row->text;
        if (role == Qt::BackgroundRole)
            return row->background;
        return row->selectedBackground;
    }
    case LookupKeyRole: {
        // The delegate selects the drop-down's entry by this key, not by the shown name. A field
        // without a lookup key gives an invalid value.
        auto key = data.lookupKeyField(*field);
        return key ? toVariant(data.displayValue(index.row(), *key)) : QVariant();
    }
    default:
        return {};
    }
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < columnCount())
            return columns_[section].title;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }
    if (role == Qt::DecorationRole && section == indicatorRow_ && active())
        return indicatorIcon(dataset()->state());
    if (role == Qt::DisplayRole)
        return QString();
    return {};
}

Qt::ItemFlags DatasetTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    auto field = fieldIndex(index.column());
    // changesAllowed looks at the dataset's state, not at this row: under NewRowsOnly, cells of
    // other rows also count as editable during an insert. setData and beginEdit therefore check
    // the row as well.
    if (!readOnly_ && field && active() && !dataset()->field(*field).readOnly() && link_.changesAllowed())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DatasetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole && role != LookupKeyRole)
        return false;
    // The dataset writes only to its current row, so a value meant for another row would land in
    // the wrong one. The flags test comes first because it also makes sure that there is an open
    // dataset to ask.
    if (!(flags(index) & Qt::ItemIsEditable) || index.row() != dataset()->displayCurrentRow())
        return false;
    if (guard([&] { writeCell(index.column(), value, role); }))
        return true;
    // Set only when the write itself failed, not for the refusals above.
    lastWriteFailed_ = true;
    return false;
}

bool DatasetTableModel::beginEdit(const QModelIndex& index) {
    if (!(flags(index) & Qt::ItemIsEditable) || index.row() != dataset()->displayCurrentRow())
        return false;
    return guard([&] { dataset()->edit(); });
}

// Relies on setData having found the cell editable and on the current row, so the field exists.
// Errors are thrown to the guard there.
void DatasetTableModel::writeCell(int column, const QVariant& value, int role) {
    Dataset& data = *dataset();
    int field = *fieldIndex(column);
    const FieldDef& def = data.fieldDef(field);
    int row = data.displayCurrentRow();
    if (role == LookupKeyRole) {
        int key = *data.lookupKeyField(field);
        Value chosen = fromVariant(value);
        // Choosing the same entry again returns before edit(), so it does not put the row into
        // edit.
        if (chosen == data.displayValue(row, key))
            return;
        data.edit();
        data.field(key).setValue(chosen);
        return;
    }
    QString text = value.toString();
    // Compares in the form the editor was filled with, so leaving a cell untouched writes nothing,
    // even where the stored value holds more than its text shows.
    if (text == editText(def, data.displayValue(row, field)))
        return;
    // Checked before edit(), so text that is no date leaves the dataset's state as it was.
    if (def.kind == FieldKind::DateTime && !typedDate(text))
        throw std::invalid_argument(notADateMessage(text, columns_[column].title).toStdString());
    data.edit();
    data.field(field).setString(storeText(def, text));
}

} // namespace docreg
