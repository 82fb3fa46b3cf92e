// A table dataset: a static snapshot of one table with a current row, edit buffer, filter, lookups and master link.
#pragma once

#include "dataset/FieldDef.h"
#include "dataset/FilterExpression.h"
#include "dataset/RowStore.h"
#include "db/Connection.h"
#include "db/DateTime.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

class DataSource;
class Dataset;

enum class DatasetState { Inactive, Browse, Edit, Insert };

/// What listeners hear. Opened/Closed/DataReset mean the shown rows changed wholesale (reopen, filter,
/// master row, insert or delete); Scrolled means the current row moved; RowChanged means a value of the
/// current row changed (typing, lookup, post).
enum class DatasetEvent { Opened, Closed, DataReset, Scrolled, StateChanged, RowChanged };

/// A handle to one field of a dataset, reading and writing the dataset's current row.
class Field {
public:
    Field(Dataset& dataset, int index) : dataset_(&dataset), index_(index) {}

    int index() const { return index_; }
    const FieldDef& def() const;
    const std::string& name() const { return def().name; }
    FieldKind kind() const { return def().kind; }
    bool isLookup() const { return def().isLookup; }
    bool readOnly() const;

    Value value() const;
    bool isNull() const { return value().isNull(); }
    /// Integers in decimal, Booleans "True"/"False", dates as "yyyy-mm-dd[ hh:mm:ss]", NULL as "".
    std::string asString() const;
    int64_t asInteger() const;
    /// NULL reads as false.
    bool asBoolean() const;
    std::optional<DateTime> asDateTime() const;

    /// The dataset must be in edit or insert state. Text converts to the field's kind; "" clears.
    void setString(std::string_view text);
    void setInteger(int64_t value);
    void setBoolean(bool value);
    void setDateTime(const DateTime& value);
    void clear();
    void setValue(const Value& value);

private:
    Dataset* dataset_;
    int index_;
};

/// A row identity that survives a reopen: valid while a shown row has the same key.
struct Bookmark {
    std::optional<int64_t> key;
};

struct LocateOptions {
    bool caseInsensitive = true;
    bool partialKey = false;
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
    /// The dataset shows only rows whose `detailField` equals `masterField` of the master's current row.
    void setMasterLink(DataSource* master, std::string masterField, std::string detailField);

    /// Runs after every successful post, given this dataset.
    std::function<void(Dataset&)> afterPost;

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

    // Moving. Each move first finishes a pending edit (posting a changed row, cancelling an unchanged one).
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int distance);
    /// Makes the `index`-th shown row current (0-based).
    void moveTo(int index);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    /// The rows shown now: a detail's rows of its master row, a filtered dataset's passing rows.
    int recordCount() const;
    /// The current row's index among the shown rows, or -1 when there is none.
    int currentIndex() const { return current_; }
    bool isEmpty() const { return visible_.empty(); }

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
    void append();
    void post();
    void cancel();
    void deleteRecord();
    /// Closes and opens again, staying on the current row when it is still shown.
    void refresh();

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
    /// The choices a lookup field offers: (key, shown value) for each row its dataset shows.
    std::vector<std::pair<Value, Value>> lookupChoices(int fieldIndex) const;

    // Events.
    int addListener(Listener listener);
    void removeListener(int id);

    // For lookups into this dataset: the value of `resultField` in the row whose key `number` is `key`.
    Value lookupByKey(std::string_view matchField, const Value& key, std::string_view resultField) const;

private:
    friend class Field;

    void checkActive() const;
    void checkNotEmpty() const;
    void requireEditing() const;
    void loadSnapshot();
    void rebuildVisible();
    /// Shows the rows that pass now, from the first, and tells the listeners.
    void showFromFirstRow();
    bool passesFilter(size_t storeRow) const;
    void compileFilter();
    void onMasterEvent(DatasetEvent event);
    Value masterKey() const;
    size_t currentStoreRow() const { return visible_[current_]; }
    std::optional<size_t> findStoreRowByKey(int64_t key) const;
    std::optional<int> visibleIndexOfStoreRow(size_t storeRow) const;
    Value rowValue(size_t storeRow, int fieldIndex) const;
    Value bufferValue(int fieldIndex) const;
    Value currentValue(int fieldIndex) const;
    Value lookupValue(const FieldDef& def, const Value& key) const;
    void setFieldValue(int fieldIndex, const Value& value);
    void setLookupValue(int fieldIndex, const Value& shown);
    void startInsert(int position);
    void postEdit();
    void postInsert();
    void setCurrent(int index);
    void notifyListeners(DatasetEvent event);
    std::string selectList() const;

    std::string name_;
    std::string table_;
    Connection* connection_ = nullptr;
    std::vector<FieldDef> fields_;
    bool fieldsFromTable_ = false;
    std::function<std::string(std::string_view column)> columnSpelling_;
    std::vector<int> storeColumnOfField_; ///< -1 for lookups
    std::vector<int> fieldOfStoreColumn_;
    int keyField_ = -1;

    DataSource* master_ = nullptr;
    std::string masterField_;
    std::string detailField_;
    int masterListener_ = -1;
    Value detailKey_;

    DatasetState state_ = DatasetState::Inactive;
    unsigned openCount_ = 0; ///< how often the dataset has opened, to tell when a post reopened it
    std::unique_ptr<RowStore> store_;
    std::unique_ptr<RowStore> spareStore_; ///< a cleared snapshot whose memory the next load reuses
    bool storeSorted_ = true;
    size_t lastLoadedRows_ = 0;
    std::vector<uint32_t> visible_; ///< store rows shown, in store order
    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;

    std::vector<Value> buffer_;   ///< the row being edited or inserted, by field
    std::vector<Value> original_; ///< values the edit started from
    std::vector<bool> changed_;
    int insertPosition_ = 0;

    std::string filterText_;
    std::optional<FilterExpression> filter_;

    std::map<int, Listener> listeners_;
    int nextListenerId_ = 1;
};

} // namespace docreg
