// A table dataset: a static snapshot of one table with a current row, edit buffer, filter, lookups and master link.
#pragma once

#include "dataset/Bookmark.h"
#include "dataset/ChangeFeed.h"
#include "dataset/Field.h"
#include "dataset/FieldDef.h"
#include "dataset/FilterExpression.h"
#include "dataset/LocateMatch.h"
#include "dataset/Lookup.h"
#include "dataset/ReadProgress.h"
#include "dataset/RowCountSource.h"
#include "dataset/Snapshot.h"
#include "dataset/StatementWriter.h"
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

/// What listeners hear. Opened/Closed/DataReset mean the shown rows changed wholesale (reopen, filter,
/// master row, insert or delete); Scrolled means the current row moved; RowChanged means a value of the
/// current row changed (typing, lookup, post). The Rows events tell of other desks' changes merged in place (see
/// mergeChanges), eventRows() naming the display rows: RowsAboutToBeInserted and RowsAboutToBeRemoved come while
/// the rows shown are still as before, RowsInserted and RowsRemoved once they have changed, RowsChanged when
/// shown rows hold new values.
enum class DatasetEvent {
    Opened,
    Closed,
    DataReset,
    Scrolled,
    StateChanged,
    RowChanged,
    RowsAboutToBeInserted,
    RowsInserted,
    RowsAboutToBeRemoved,
    RowsRemoved,
    RowsChanged
};

/// What mergeChanges did.
enum class MergeOutcome { Unchanged, Changed, Deferred };

/// Display rows an event concerns.
struct RowRange {
    int first = 0;
    int count = 0;
};

/// Rows are kept in key order (`number`). Every error is a DatabaseError; misuse of a closed or empty
/// dataset gives the messages "<name>: Cannot perform this operation on a closed dataset" and
/// "<name>: Cannot perform this operation on an empty dataset".
class Dataset {
public:
    using Listener = std::function<void(Dataset&, DatasetEvent)>;

    explicit Dataset(std::string name);
    ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    const std::string& name() const { return name_; }

    // Configuration, before the first open.
    void setConnection(Connection* connection) { connection_ = connection; }
    void setTableName(std::string table) { table_ = std::move(table); }
    const std::string& tableName() const { return table_; }
    /// Without fields, the dataset takes all columns of its table at the first open.
    void setFields(std::vector<FieldDef> fields);
    /// How fields taken from the table are spelled: an engine may report names folded to lower case.
    void setColumnSpelling(std::function<std::string(std::string_view column)> spelling) {
        columnSpelling_ = std::move(spelling);
    }
    /// The dataset shows only rows whose `detailField` equals `masterField` of the current row of the master's
    /// dataset; null removes the link. The link holds that dataset, which must outlive this one or the link.
    void setMasterLink(DataSource* master, std::string masterField, std::string detailField);

    /// Runs after every successful post, given this dataset.
    std::function<void(Dataset&)> afterPost;

    /// Reads only what the dataset needs of every row, its key and `heldFields` (the done mark that the not-done
    /// filter reads), and every other field a page of rows at a time, as the rows are shown or used; a filter
    /// that reads another field has that field held as well. An open without a filter reads the row count and
    /// the first page alone, and the other rows' keys follow as readMoreRows() is called, or all at once as soon
    /// as anything needs a row beyond those read. Whatever is asked of the dataset meanwhile is answered exactly
    /// as after a whole read. Set before the open; a dataset with a master link reads its rows whole.
    void setPagedReading(std::vector<std::string> heldFields);
    /// Rows per page and per first read (PageCache::kDefaultPageRows unless set).
    void setPageRows(size_t rows);
    /// Rows per page of every dataset made from now on: the test suites run again with pages of a few rows, so
    /// that every read in parts is taken.
    static void setDefaultPageRows(size_t rows);
    /// Where an open in paged reading learns the table's row count without counting the rows (null: nowhere).
    void setRowCountSource(RowCountSource* source) { rowCounts_ = source; }
    /// Hears how a long read of rows goes (null: nobody, the default).
    void setReadProgress(ReadProgress* progress) { readProgress_ = progress; }

    /// Where the dataset learns which rows of its table changed since it read them (null: nowhere, the default).
    /// With a feed, a close keeps the rows and the next open reads only the rows changed since, with the same
    /// outcome as reading the whole table; when the feed cannot tell, the open reads the whole table.
    void setChangeFeed(ChangeFeed* feed) { changeFeed_ = feed; }
    /// The rows of other tables that use this dataset's rows. deleteRecord then deletes a row only while none of them
    /// points at it; a row still used stays, and the delete throws the DatabaseError EntryInUse with the number of
    /// owners using it and the row's value of `entryNameField`, which names the entry.
    void setRowUses(std::vector<RowUse> uses, std::string entryNameField);
    /// How messages name fields: the caption the user knows a field by, from its name in any case. A field without
    /// one is named by its name.
    void setFieldLabels(std::map<std::string, std::string> labels) { fieldLabels_ = std::move(labels); }
    std::string fieldLabel(int fieldIndex) const;

    // Opening and state.
    void open();
    void close();
    bool active() const { return state_ != DatasetState::Inactive; }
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
    int currentIndex() const { return current_; }
    bool isEmpty() const { return visible_.empty() && unreadRows_ == 0; }

    // Reading the rows an open left for later (see setPagedReading).
    /// Whether rows remain to be read.
    bool hasUnreadRows() const { return unreadRows_ > 0; }
    /// Reads up to `rows` more of them; returns whether any remain. When the database changed meanwhile so that
    /// the rows are not as many as counted at the open, listeners hear DataReset, and Scrolled when another row
    /// became current.
    bool readMoreRows(size_t rows);
    /// Reads every remaining row now (as anything that needs them does).
    void readAllRows();
    /// Whether the display row has been read, so that its values are at hand.
    bool displayRowRead(int displayRow) const;

    // Fields.
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field field(int index);
    /// Matched without regard to case; an error naming the field when there is none.
    Field fieldByName(std::string_view name);
    std::optional<int> findField(std::string_view name) const;
    const FieldDef& fieldDef(int index) const { return fields_[index]; }
    /// The field whose value a lookup field looks up (setting the lookup writes it); nothing for a data field or
    /// while the dataset has no such field.
    std::optional<int> lookupKeyField(int fieldIndex) const;

    // Editing.
    void edit();
    void insert();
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
    bool hasDeferredChanges() const { return !deferredKeys_.empty(); }
    /// Tells the listeners that every shown row's values may have changed (a dataset its lookups read did).
    void announceValuesChanged();
    /// The display rows of the Rows event being heard.
    RowRange eventRows() const { return eventRows_; }

    // Bookmarks, locate and filter.
    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark& bookmark) const;
    void gotoBookmark(const Bookmark& bookmark);
    bool locate(std::string_view fieldName, std::string_view text, LocateOptions options = {});
    const std::string& filterText() const { return filterText_; }
    /// On an open dataset: finishes a pending edit, applies the text and makes the first passing row
    /// current. On a closed one the text is kept for the next open. A malformed text changes nothing.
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
    /// The index of the key field (`number`), or -1 before the first open.
    int keyFieldIndex() const { return keyField_; }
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
    void resolveFields();
    /// The snapshot's layout: which columns are held for every row (all but in paged reading), and the
    /// statements that read them and the pages of the others.
    void chooseHeldColumns();
    /// Whether every column the filter reads is held.
    bool filterColumnsHeld() const;
    void loadSnapshot();
    /// After a failed load: the error naming the column, and the row by its key, whose value is not of its kind.
    /// The rows' columns are the held ones.
    void explainUnreadableValue(const ResultSet& rows) const;
    // Reading rows in parts (DatasetReading.cpp).
    /// At open: the row count and the first page alone; false when the dataset must read its rows whole.
    bool openFirstRows();
    /// Reads the rest of the rows, as readAllRows(), from where a const reader stands.
    void requireAllRows() const;
    /// After the last of the rows, when `shownBefore` rows were counted as shown: listeners hear of a difference.
    void finishReading(size_t shownBefore);
    std::unique_ptr<ResultSet> readPage(int64_t firstKey, int64_t lastKey);
    static size_t newDatasetPageRows();
    // Bringing the snapshot up to date from the change feed (DatasetChanges.cpp).
    /// At open: patches the rows kept since the close instead of reading the table; false when it cannot.
    bool reopenFromChanges();
    /// The changed keys since the snapshot's position, with those left alone before; nothing when the table
    /// must be read whole.
    std::optional<TableChanges> pendingChanges();
    /// Reads the rows of `keys` again into the snapshot.
    SnapshotPatch readChangedRows(const std::vector<int64_t>& keys);
    /// Makes the shown rows follow `patch`, telling the listeners of each row when `announce`; false when the
    /// patch is too large to follow row by row (the shown rows are then left for rebuildVisible).
    bool patchVisible(const SnapshotPatch& patch, bool announce);
    bool filterReadsLookups() const;
    void announceRows(DatasetEvent event, int first, int count);
    /// After a merge: the row with `key` current again, or the one now at `index`.
    void restoreCurrent(std::optional<int64_t> key, int index);
    void rebuildVisible();
    /// Shows the rows that pass now, from the first, and tells the listeners.
    void showFromFirstRow();
    bool passesFilter(size_t storeRow) const;
    void compileFilter();
    void followMaster(DatasetEvent event);
    size_t currentStoreRow() const { return visible_[current_]; }
    std::optional<int> visibleIndexOfStoreRow(size_t storeRow) const;
    std::optional<int> visibleIndexOfKey(int64_t key) const;
    Value rowValue(size_t storeRow, int fieldIndex) const;
    Value bufferValue(int fieldIndex) const;
    Value currentValue(int fieldIndex) const;
    /// The buffer's data fields, in the snapshot's column order.
    std::vector<Value> bufferColumns(const std::vector<Value>& buffer) const;
    void setFieldValue(int fieldIndex, const Value& value);
    void revertFieldValue(int fieldIndex);
    void setLookupValue(int fieldIndex, const Value& shown);
    void startInsert(int position);
    void postEdit();
    /// Why the update of the current row found no row: another seat changed it (with the fields it changed that
    /// this edit changes too, to another value) or deleted it.
    DatabaseError refusedUpdate();
    /// The current row's entry as a refusal to delete it names it.
    std::string entryName() const;
    void postInsert();
    void setCurrent(int index);
    void notifyListeners(DatasetEvent event);

    std::string name_;
    std::string table_;
    Connection* connection_ = nullptr;
    std::vector<FieldDef> fields_;
    bool fieldsFromTable_ = false;
    std::function<std::string(std::string_view column)> columnSpelling_;
    std::vector<int> storeColumnOfField_; ///< -1 for lookups
    std::vector<int> fieldOfStoreColumn_;
    std::vector<std::optional<Lookup>> lookups_; ///< by field; empty for data fields
    int keyField_ = -1;
    StatementWriter statements_;     ///< every column, for writing
    StatementWriter heldStatements_; ///< the columns held for every row, for reading them
    StatementWriter pageStatements_; ///< the key and the columns read by page
    std::vector<int> fieldOfHeldColumn_;

    bool pagedReading_ = false;
    std::vector<std::string> heldFieldNames_;
    size_t unreadRows_ = 0;     ///< rows counted at the open and not read yet
    int64_t lastReadKey_ = 0;   ///< the key the rows not read yet follow
    int64_t lastKeyAtOpen_ = 0; ///< the highest key when the rows were counted: those not read yet go up to it
    ReadProgress* readProgress_ = nullptr;
    RowCountSource* rowCounts_ = nullptr;
    /// A read of many rows is under way: what the progress lets run meanwhile (a repaint, a timer) finds the rows
    /// as they were before it, and starts no read of its own.
    bool reading_ = false;

    std::unique_ptr<MasterLink> masterLink_;
    int detailField_ = -1;
    Value detailKey_; ///< the master key the snapshot was read for

    DatasetState state_ = DatasetState::Inactive;
    unsigned openCount_ = 0; ///< how often the dataset has opened, to tell when a post reopened it
    Snapshot snapshot_;
    std::vector<uint32_t> visible_; ///< snapshot rows shown, in snapshot order
    int current_ = -1;

    std::vector<Value> buffer_;   ///< the row being edited or inserted, by field
    std::vector<Value> original_; ///< values the edit started from
    std::vector<bool> changed_;
    bool editRefused_ = false; ///< the pending edit's save was refused: another seat changed or deleted the row
    int insertPosition_ = 0;

    std::vector<RowUse> rowUses_;
    std::string entryNameField_;
    std::map<std::string, std::string> fieldLabels_;

    std::string filterText_;
    std::optional<FilterExpression> filter_;

    ChangeFeed* changeFeed_ = nullptr;
    std::string loadedSelect_;            ///< the statement the snapshot's rows were read with
    std::vector<uint32_t> closedVisible_; ///< the shown rows as the dataset closed, for a reopen that patches
    std::string closedFilterText_;        ///< the filter they were shown under
    std::vector<int64_t> deferredKeys_;   ///< changed keys of a row that was being edited, to read later
    RowRange eventRows_;

    std::map<int, Listener> listeners_;
    int nextListenerId_ = 1;
};

} // namespace docreg
