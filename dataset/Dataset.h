// A table dataset: the front over its parts (fields, the rows read, the rows shown, the edit buffer) with its
// state, cursor, saving and events.
#pragma once

#include "dataset/Bookmark.h"
#include "dataset/ChangeFeed.h"
#include "dataset/DatasetEvent.h"
#include "dataset/DatasetFields.h"
#include "dataset/EditBuffer.h"
#include "dataset/Field.h"
#include "dataset/FieldDef.h"
#include "dataset/LocateMatch.h"
#include "dataset/Lookup.h"
#include "dataset/ReadProgress.h"
#include "dataset/RowCountSource.h"
#include "dataset/StatementWriter.h"
#include "dataset/TableReader.h"
#include "dataset/VisibleRows.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

class DataSource;
class MasterLink;

enum class DatasetState { Inactive, Browse, Edit, Insert };

/// What mergeChanges did.
enum class MergeOutcome { Unchanged, Changed, Deferred };

/// Display rows an event concerns.
struct RowRange {
    int first = 0;
    int count = 0;
};

/// Rows are kept in the order of the key field (setKeyField). Every error is a DatabaseError; misuse of a closed or
/// empty dataset gives the messages "<name>: Cannot perform this operation on a closed dataset" and
/// "<name>: Cannot perform this operation on an empty dataset".
///
/// The const readers of rows (displayValue, shownValue, lookupByKey, shownRowOfKey, shownRowsWithKeysBetween,
/// bookmarkValid, and a field's value) may read from the database: the page of a field not held for every row,
/// and, where they need a row beyond those read so far, the rows an open left for later. Such a read throws a
/// DatabaseError when it fails, and its listeners hear DataReset when the rows turn out more or fewer than
/// counted at the open (see readMoreRows).
class Dataset {
public:
    using Listener = std::function<void(Dataset&, DatasetEvent)>;

    explicit Dataset(std::string name);
    ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    const std::string& name() const { return name_; }

    // Configuration, before the first open.
    /// The connection the dataset reads and writes through.
    void setConnection(Connection* connection) { reader_.setConnection(connection); }
    void setTableName(std::string table) { reader_.setTable(std::move(table)); }
    const std::string& tableName() const { return reader_.table(); }
    /// Without fields, the dataset takes all columns of its table at the first open.
    void setFields(std::vector<FieldDef> fields);
    /// How fields taken from the table are spelled: an engine may report names folded to lower case.
    void setColumnSpelling(std::function<std::string(std::string_view column)> spelling) {
        fields_.setColumnSpelling(std::move(spelling));
    }
    /// The column rows are found and kept in order by: an integer counter, unique in the table. Required: an open
    /// without it is an error.
    void setKeyField(std::string name) { fields_.setKeyField(std::move(name)); }
    /// The dataset shows only rows whose `detailField` equals `masterField` of the current row of the master's
    /// dataset; null removes the link. The link holds that dataset, which must outlive this one or the link.
    void setMasterLink(DataSource* master, std::string masterField, std::string detailField);

    /// Runs before a post saves the row being edited or inserted, given this dataset in that state; a throw keeps
    /// the row unsaved and in its state (SaveDeclined where whoever was asked chose not to save).
    std::function<void(Dataset&)> beforePost;
    /// Runs after every successful post, given this dataset.
    std::function<void(Dataset&)> afterPost;

    /// Reads only what the dataset needs of every row, its key and `heldFields` (the done mark that the not-done
    /// filter reads), and every other field a page of rows at a time, as the rows are shown or used; a filter
    /// that reads another field has that field held as well. An open without a filter reads the row count and
    /// the first page alone, and the other rows' keys follow as readMoreRows() is called, or all at once as soon
    /// as anything needs a row beyond those read; a move to the last rows (last(), or moveTo one of them) reads
    /// only the last page, backwards by key, and a new row is read back alone, the rows before them coming in as
    /// they are needed. Whatever is asked of the dataset meanwhile is answered exactly as after a whole read. Set
    /// before the open; a dataset with a master link reads its rows whole.
    void setPagedReading(std::vector<std::string> heldFields);
    /// Rows per page and per first read (PageCache::kDefaultPageRows unless set).
    void setPageRows(size_t rows) { reader_.setPageRows(rows); }
    /// Where an open in paged reading learns the table's row count without counting the rows (null: nowhere).
    void setRowCountSource(RowCountSource* source) { reader_.setRowCountSource(source); }
    /// Hears how a long read of rows goes (null: nobody, the default).
    void setReadProgress(ReadProgress* progress) { reader_.setReadProgress(progress); }

    /// Where the dataset learns which rows of its table changed since it read them (null: nowhere, the default).
    /// With a feed, a close keeps the rows and the next open reads only the rows changed since, with the same
    /// outcome as reading the whole table; when the feed cannot tell, the open reads the whole table.
    void setChangeFeed(ChangeFeed* feed) { reader_.setChangeFeed(feed); }
    /// The rows of other tables that use this dataset's rows. deleteRecord then deletes a row only while none of them
    /// points at it; a row still used stays, and the delete throws the DatabaseError EntryInUse with the number of
    /// owners using it and the row's value of `entryNameField`, which names the entry.
    void setRowUses(std::vector<RowUse> uses, std::string entryNameField);
    /// How messages name fields: the caption the user knows a field by, from its name in any case. A field without
    /// one is named by its name.
    void setFieldLabels(std::map<std::string, std::string> labels) { fields_.setLabels(std::move(labels)); }
    std::string fieldLabel(int fieldIndex) const { return fields_.label(fieldIndex); }

    // Opening and state.
    void open();
    void close();
    bool active() const { return state_ != DatasetState::Inactive; }
    /// Whether the last open failed (a read cancelled or refused, a connection lost): the dataset is closed, and
    /// opening it again reads it anew. No event says so beyond the Closed of the close before the open.
    bool openFailed() const { return openFailed_; }
    /// Of the last open, when it patched the rows kept since the close and the same rows show in the same places:
    /// the display rows whose values it changed, in order. Nothing when it read the rows anew or rows came or went.
    const std::optional<std::vector<int>>& rowsChangedByReopen() const { return rowsChangedByReopen_; }
    DatasetState state() const { return state_; }
    /// Whether the edit or insert buffer holds a change.
    bool modified() const;
    /// Finishes a pending edit as every move does: a changed row is posted, an unchanged one cancelled. Returns
    /// whether the post reopened the dataset (a register's after-post refresh), which leaves its first row current.
    bool finishEditing();

    // Moving. Each move first finishes a pending edit (see finishEditing).
    void first();
    void last();
    void next();
    void prior();
    /// Makes the `index`-th shown row current (0-based).
    void moveTo(int index);
    /// The rows shown now: a detail's rows of its master row, a filtered dataset's passing rows.
    int recordCount() const;
    /// The current row's index among the shown rows, or -1 when there is none.
    int currentIndex() const { return shown_.current() < 0 ? -1 : indexOfShown(shown_.current()); }
    bool isEmpty() const { return shown_.empty() && reader_.unreadRows() == 0; }

    // Reading the rows an open left for later (see setPagedReading).
    /// Whether rows remain to be read.
    bool hasUnreadRows() const { return reader_.unreadRows() > 0; }
    /// Reads up to `rows` more of them; returns whether any remain. When the database changed meanwhile so that
    /// the rows are not as many as counted at the open, listeners hear DataReset, and Scrolled when another row
    /// became current.
    bool readMoreRows(size_t rows);
    /// Reads every remaining row now (as anything that needs them does).
    void readAllRows();
    /// Whether the display row has been read, so that its values are at hand.
    bool displayRowRead(int displayRow) const;

    // Fields.
    int fieldCount() const { return fields_.count(); }
    Field field(int index);
    /// Matched without regard to case; an error naming the field when there is none.
    Field fieldByName(std::string_view name);
    std::optional<int> findField(std::string_view name) const { return fields_.find(name); }
    const FieldDef& fieldDef(int index) const { return fields_.def(index); }
    /// The field whose value a lookup field looks up (setting the lookup writes it); nothing for a data field or
    /// while the dataset has no such field.
    std::optional<int> lookupKeyField(int fieldIndex) const;

    // Editing.
    void edit();
    void insert();
    /// Saves the row being edited or inserted. An edit whose answer a lost connection took is read back: when the
    /// row holds what was typed, it is saved and the ConnectionLost error says so (saveReachedDatabase); otherwise
    /// the edit stays as typed. An edit that finds the row holding what was typed already is saved. A new row whose
    /// answer was lost is looked for the same way, among the rows newer than the last before its INSERT, and is
    /// never inserted twice: until its outcome is known, a save looks for it before it inserts.
    void post();
    void cancel();
    void deleteRecord();
    /// Closes and opens again, staying on the current row when it is still shown. A pending edit is finished first,
    /// except one whose save was refused because another seat had changed the row: that row is read again and
    /// stays in edit with the typed values of the fields the other seat left as they were.
    void refresh();
    /// Brings the open dataset up to date in place with what the change feed names: the rows others inserted,
    /// changed or deleted show as a reopen would show them, the current row stays (the one after it when it went),
    /// and a row being edited is left as it is until its edit ends. Listeners hear RowsInserted, RowsRemoved and
    /// RowsChanged, or DataReset when many rows changed or the table had to be read whole, and Scrolled when
    /// another row became current. Deferred, having changed nothing, while a row is being inserted, or edited
    /// and the shown rows would have to be worked out afresh; the caller tries again later. Without a feed, or
    /// for rows read while the database kept no account of changes, nothing changes until the next open.
    MergeOutcome mergeChanges();
    /// Whether a merge left changes of the row being edited for later (see mergeChanges).
    bool hasDeferredChanges() const { return reader_.hasDeferred(); }
    /// Tells the listeners that every shown row's values may have changed (a dataset its lookups read did).
    void announceValuesChanged();
    /// The display rows of the Rows event being heard.
    RowRange eventRows() const { return eventRows_; }

    // Bookmarks, locate and filter.
    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark& bookmark) const;
    void gotoBookmark(const Bookmark& bookmark);
    bool locate(std::string_view fieldName, std::string_view text, LocateOptions options = {});
    const std::string& filterText() const { return shown_.filterText(); }
    /// On an open dataset: finishes a pending edit, applies the text and makes the first passing row
    /// current. On a closed one the text is kept for the next open. A malformed text, or a failed read of the
    /// rows it needs, leaves the filter as it was.
    void setFilterText(std::string text);

    // Reading any shown row, for grids. Display rows include the row being inserted at its place.
    int displayRowCount() const;
    int displayCurrentRow() const;
    Value displayValue(int displayRow, int fieldIndex) const;
    /// The lookup of a lookup field; null for a data field.
    const Lookup* lookupOf(int fieldIndex) const;

    // Events.
    int addListener(Listener listener);
    void removeListener(int id);

    // For lookups into this dataset.
    /// The value stored in the `row`-th shown row (0-based, as recordCount counts), a pending edit left out.
    Value shownValue(int row, int fieldIndex) const;
    /// The value of `resultField` in the first row read whose `matchField` equals `key`, shown or not.
    Value lookupByKey(std::string_view matchField, const Value& key, std::string_view resultField) const;
    /// The index of the key field, or -1 before the first open.
    int keyFieldIndex() const { return fields_.key(); }
    /// The shown row with that key, if one is shown.
    std::optional<int> shownRowOfKey(int64_t key) const;
    /// The shown rows whose keys lie between `first` and `last` (both included), as runs of (first shown row,
    /// count), in shown order.
    std::vector<std::pair<int, int>> shownRowsWithKeysBetween(int64_t first, int64_t last) const;

private:
    friend class Field;

    void checkActive() const;
    void checkNotEmpty() const;
    void requireEditing() const;
    /// At open: patches the rows kept since the close instead of reading the table; false when it cannot.
    bool reopenFromChanges();
    /// Reads the rest of the rows, as readAllRows(), for a const reader (see the class comment).
    void readRestForConstReader() const;
    // Rows are counted (recordCount, currentIndex, moveTo) with those not read yet in their place: after the rows
    // read before them and before the tail rows read after them (the last page, rows inserted since the open).
    /// The shown row the rows not read yet come before.
    int unreadAt() const { return reader_.tailRows() > 0 ? shown_.countBefore(reader_.headRows()) : shown_.count(); }
    /// Whether the row counted at `index` is one not read yet.
    bool isUnread(int index) const {
        return reader_.unreadRows() > 0 && index >= unreadAt() &&
               index < unreadAt() + static_cast<int>(reader_.unreadRows());
    }
    /// The index, as counted, of shown row `shown`.
    int indexOfShown(int shown) const {
        return shown < unreadAt() ? shown : shown + static_cast<int>(reader_.unreadRows());
    }
    /// The shown row counted at `index`, which must be neither unread nor beyond the rows.
    int shownAt(int index) const { return index < unreadAt() ? index : index - static_cast<int>(reader_.unreadRows()); }
    /// Whether the row with `key`, if there is one, may be among the rows not read yet.
    bool mayBeUnread(int64_t key) const;
    /// Reads the last page of the rows not read yet, unless the last rows are read already.
    void readLastPage();
    /// After the last of the rows, when `shownBefore` rows were counted as shown: listeners hear of a difference.
    void finishReading(size_t shownBefore);
    /// Shows the rows that pass now, from the first, and tells the listeners.
    void showFromFirstRow();
    void followMaster(DatasetEvent event);
    void announceRows(DatasetEvent event, int first, int count);
    /// After a merge: the row with `key` current again, or the one now at `index`.
    void restoreCurrent(std::optional<int64_t> key, int index);
    std::optional<int> shownIndexOfKey(int64_t key) const;
    Value rowValue(size_t storeRow, int fieldIndex) const {
        return fields_.valueAt(reader_.rows(), storeRow, fieldIndex);
    }
    Value currentValue(int fieldIndex) const;
    void setFieldValue(int fieldIndex, const Value& value);
    void revertFieldValue(int fieldIndex);
    void setLookupValue(int fieldIndex, const Value& shown);
    void startInsert(int position);
    void postEdit();
    /// The current row's entry as a refusal to delete it names it.
    std::string entryName() const;
    void postInsert();
    void setCurrent(int index);
    void notifyListeners(DatasetEvent event);

    std::string name_;
    DatasetFields fields_;
    TableReader reader_{name_, fields_};
    VisibleRows shown_{fields_, reader_};
    EditBuffer buffer_;
    std::unique_ptr<MasterLink> masterLink_;

    DatasetState state_ = DatasetState::Inactive;
    bool openFailed_ = false;
    unsigned openCount_ = 0; ///< how often the dataset has opened, to tell when a post reopened it
    std::optional<std::vector<int>> rowsChangedByReopen_;

    std::vector<RowUse> rowUses_;
    std::string entryNameField_;

    RowRange eventRows_;
    std::map<int, Listener> listeners_;
    int nextListenerId_ = 1;
};

} // namespace docreg
