// The table dataset's front: configuration, opening, moving, editing and saving, the filter, bookmarks, locate and
// events, over its parts (DatasetFields, TableReader, VisibleRows, EditBuffer).
#include "dataset/Dataset.h"

#include "dataset/DataSource.h"
#include "dataset/MasterLink.h"
#include "db/DatabaseError.h"

#include <algorithm>

namespace docreg {

// ---- Configuration -------------------------------------------------------------------------------------

Dataset::Dataset(std::string name) : name_(std::move(name)) {}

Dataset::~Dataset() = default;

void Dataset::setFields(std::vector<FieldDef> fields) {
    if (active())
        throw DatabaseError(name_ + ": fields cannot change while the dataset is open.");
    fields_.set(std::move(fields), reader_.table());
    // Rows kept from before hold other columns.
    reader_.clear();
}

void Dataset::setMasterLink(DataSource* master, std::string masterField, std::string detailField) {
    masterLink_.reset();
    // Unlinked, the rows read for the last master row stay shown.
    if (!master)
        shown_.setDetailField(-1);
    if (master)
        masterLink_ = std::make_unique<MasterLink>(master->dataset(), std::move(masterField), std::move(detailField),
                                                   [this](DatasetEvent event) { followMaster(event); });
}

void Dataset::setPagedReading(std::vector<std::string> heldFields) {
    if (active())
        throw DatabaseError(name_ + ": how the rows are read cannot change while the dataset is open.");
    reader_.setPagedReading(std::move(heldFields));
}

void Dataset::setRowUses(std::vector<RowUse> uses, std::string entryNameField) {
    rowUses_ = std::move(uses);
    entryNameField_ = std::move(entryNameField);
}

// ---- State checks --------------------------------------------------------------------------------------

void Dataset::checkActive() const {
    if (!active())
        throw DatabaseError::datasetClosed(name_);
}

void Dataset::checkNotEmpty() const {
    if (shown_.empty())
        throw DatabaseError::datasetEmpty(name_);
}

void Dataset::requireEditing() const {
    checkActive();
    if (state_ == DatasetState::Browse)
        throw DatabaseError(name_ + ": Dataset not in edit or insert mode");
}

bool Dataset::finishEditing() {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return false;
    unsigned opens = openCount_;
    if (modified())
        post();
    else
        cancel();
    return openCount_ != opens;
}

bool Dataset::modified() const {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return false;
    return buffer_.modified();
}

// ---- Fields --------------------------------------------------------------------------------------------

Field Dataset::field(int index) {
    if (index < 0 || index >= fieldCount())
        throw DatabaseError(name_ + ": field index " + std::to_string(index) + " out of range");
    return Field(*this, index);
}

Field Dataset::fieldByName(std::string_view name) {
    auto index = findField(name);
    if (!index)
        throw DatabaseError(name_ + ": Field '" + std::string(name) + "' not found");
    return Field(*this, *index);
}

std::optional<int> Dataset::lookupKeyField(int fieldIndex) const {
    const std::optional<Lookup>& lookup = fields_.lookup(fieldIndex);
    return lookup ? std::optional<int>(lookup->keyField()) : std::nullopt;
}

const Lookup* Dataset::lookupOf(int fieldIndex) const {
    const std::optional<Lookup>& lookup = fields_.lookup(fieldIndex);
    return lookup ? &*lookup : nullptr;
}

// ---- Opening and closing -------------------------------------------------------------------------------

void Dataset::open() {
    if (active())
        return;
    if (!reader_.connection())
        throw DatabaseError(name_ + ": the dataset has no connection");
    try {
        fields_.prepare(*reader_.connection(), reader_.table(), name_);
        int detailField = -1;
        if (masterLink_) {
            auto link = findField(masterLink_->detailField());
            if (!link || fields_.def(*link).isLookup)
                throw DatabaseError(name_ + ": the master link names no field '" + masterLink_->detailField() + "'");
            detailField = *link;
        }
        shown_.setDetailField(detailField);
        shown_.compileFilter();
        reader_.chooseHeldColumns(masterLink_ != nullptr, detailField, shown_.filter());
        rowsChangedByReopen_.reset();
        bool patched = reopenFromChanges();
        if (!patched && !reader_.readFirstPage(masterLink_ != nullptr, shown_.filter().has_value()))
            reader_.load(masterLink_.get());
        // The first page is read with the rest, so that what shows first is what the database held at the open; a
        // page read later shows its rows as they are then.
        reader_.rows().readPageOf(0);
        state_ = DatasetState::Browse;
        ++openCount_;
        if (!patched)
            shown_.rebuild();
        shown_.setCurrent(shown_.empty() ? -1 : 0);
    } catch (const std::exception&) {
        // Closed it stays; the navigator offers to open it anew.
        state_ = DatasetState::Inactive;
        openFailed_ = true;
        throw;
    }
    openFailed_ = false;
    notifyListeners(DatasetEvent::Opened);
}

bool Dataset::reopenFromChanges() {
    if (masterLink_ && (reader_.linkKey().isNull() || masterLink_->masterKey() != reader_.linkKey()))
        return false;
    std::optional<TableChanges> changes = reader_.pendingChanges();
    if (!changes)
        return false;
    SnapshotPatch patch;
    if (!changes->keys.empty())
        patch = reader_.readChanged(changes->keys, masterLink_.get());
    reader_.setPosition(std::move(changes->position));
    reader_.clearDeferred();
    std::optional<std::vector<int>> changed = shown_.reopen(patch);
    // Right after the open no row is being inserted, and the rows not read yet come after the shown ones they
    // follow: a shown row's display row is where it is counted.
    if (changed)
        for (int& row : *changed)
            row = indexOfShown(row);
    rowsChangedByReopen_ = std::move(changed);
    return true;
}

void Dataset::close() {
    if (!active())
        return;
    state_ = DatasetState::Inactive;
    buffer_.clear();
    // Kept for the next open, which reads only the rows changed meanwhile.
    shown_.close(reader_.keepForReopen());
    notifyListeners(DatasetEvent::Closed);
}

void Dataset::refresh() {
    checkActive();
    // After a refused save the typed values are kept, to be set again on the row as it now is.
    std::vector<std::pair<int, Value>> typed;
    std::vector<Value> readBefore;
    if (state_ == DatasetState::Edit && buffer_.refused()) {
        typed = buffer_.typedChanges(fields_);
        for (int field = 0; field < fieldCount(); ++field)
            readBefore.push_back(buffer_.original(field));
        cancel();
    } else {
        finishEditing();
    }
    Bookmark mark = bookmark();
    close();
    open();
    if (!bookmarkValid(mark))
        return;
    gotoBookmark(mark);
    if (typed.empty())
        return;
    edit();
    // A field the other seat changed too shows its value; the refusal named it.
    for (const auto& [field, value] : typed)
        if (rowValue(shown_.currentStoreRow(), field) == readBefore[field])
            setFieldValue(field, value);
    if (!modified())
        cancel();
}

// ---- Filter and master row -----------------------------------------------------------------------------

void Dataset::setFilterText(std::string text) {
    if (!active()) {
        shown_.setFilterText(std::move(text));
        return;
    }
    std::optional<FilterExpression> filter = shown_.compile(text);
    // Finishing the edit may post and reopen, under the filter shown until now.
    finishEditing();
    checkActive();
    if (!reader_.holdsColumnsOf(filter)) {
        // The filter reads a field read by page so far: it is held for every row from now on, all read again.
        reader_.chooseHeldColumns(masterLink_ != nullptr, shown_.detailField(), filter);
        try {
            reader_.load(masterLink_.get());
        } catch (const DatabaseError&) {
            reader_.chooseHeldColumns(masterLink_ != nullptr, shown_.detailField(), shown_.filter());
            throw;
        }
    } else if (filter) {
        // Which rows pass can be told only of rows read; with no filter, the rows not read yet simply follow.
        readAllRows();
    }
    shown_.setFilter(std::move(text), std::move(filter));
    showFromFirstRow();
}

void Dataset::showFromFirstRow() {
    shown_.rebuild();
    shown_.setCurrent(shown_.empty() ? -1 : 0);
    notifyListeners(DatasetEvent::DataReset);
    notifyListeners(DatasetEvent::Scrolled);
}

void Dataset::followMaster(DatasetEvent event) {
    if (!active())
        return;
    bool wholesale = event == DatasetEvent::Opened || event == DatasetEvent::Closed || event == DatasetEvent::DataReset;
    if (!wholesale && (event == DatasetEvent::RowChanged || masterLink_->masterKey() == reader_.linkKey()))
        return;
    finishEditing();
    try {
        reader_.load(masterLink_.get());
    } catch (const DatabaseError&) {
        // No rows rather than those of the master row before, which the window would show as this one's.
        reader_.forgetLinkedRows();
        showFromFirstRow();
        throw;
    }
    showFromFirstRow();
}

// ---- Reading rows in parts -----------------------------------------------------------------------------

bool Dataset::readMoreRows(size_t rows) {
    if (reader_.unreadRows() == 0 || !active())
        return false;
    if (reader_.reading())
        return true;
    size_t shownBefore = shown_.count() + reader_.unreadRows();
    size_t head = reader_.headRows();
    shown_.appendRead(head, head + reader_.readMore(rows));
    if (reader_.unreadRows() > 0)
        return true;
    finishReading(shownBefore);
    return false;
}

void Dataset::readAllRows() {
    if (reader_.unreadRows() == 0 || !active() || reader_.reading())
        return;
    TableReader::ReadingScope reading(reader_);
    size_t shownBefore = shown_.count() + reader_.unreadRows();
    size_t head = reader_.headRows();
    size_t before = reader_.rows().rowCount();
    auto showRead = [&] { shown_.appendRead(head, head + reader_.rows().rowCount() - before); };
    try {
        reader_.readRest();
    } catch (const DatabaseError&) {
        // The rows read before the failure are shown.
        showRead();
        throw;
    }
    showRead();
    finishReading(shownBefore);
}

void Dataset::readRestForConstReader() const {
    // Reading the rest changes what the dataset holds, and what it shows only when another desk changed the count
    // since the open: then the listeners hear of it as after any read of the rest.
    const_cast<Dataset*>(this)->readAllRows();
}

void Dataset::finishReading(size_t shownBefore) {
    // The rows not read were counted at the open; another desk's change since makes them more or fewer.
    if (static_cast<size_t>(shown_.count()) == shownBefore)
        return;
    notifyListeners(DatasetEvent::DataReset);
    if (shown_.current() >= shown_.count()) {
        shown_.setCurrent(shown_.count() - 1);
        notifyListeners(DatasetEvent::Scrolled);
    }
}

bool Dataset::displayRowRead(int displayRow) const {
    if (state_ == DatasetState::Insert && displayRow >= buffer_.insertPosition()) {
        if (displayRow == buffer_.insertPosition())
            return true;
        --displayRow;
    }
    return !isUnread(displayRow);
}

// ---- Other desks' changes ------------------------------------------------------------------------------

MergeOutcome Dataset::mergeChanges() {
    checkActive();
    // Rows read without an account of changes (no change log, or a detail without a master row) wait for the
    // next whole read.
    if (!reader_.changeFeed() || !reader_.rows().position())
        return MergeOutcome::Unchanged;
    if (state_ == DatasetState::Insert || reader_.reading())
        return MergeOutcome::Deferred;
    std::optional<int64_t> currentKey;
    if (shown_.current() >= 0)
        currentKey = reader_.rows().keyAt(shown_.currentStoreRow());
    int currentIndex = shown_.current();
    std::optional<TableChanges> changes = reader_.pendingChanges();
    if (!changes) {
        // The row being edited would be read anew under its editor, or be gone.
        if (state_ == DatasetState::Edit)
            return MergeOutcome::Deferred;
        reader_.load(masterLink_.get());
        shown_.rebuild();
        notifyListeners(DatasetEvent::DataReset);
        restoreCurrent(currentKey, currentIndex);
        return MergeOutcome::Changed;
    }
    // Shown rows worked out afresh would take the editor away with them: that waits for the edit's end.
    if (state_ == DatasetState::Edit &&
        (changes->keys.size() > VisibleRows::kRowsFollowed || shown_.filterReadsLookups()))
        return MergeOutcome::Deferred;
    reader_.clearDeferred();
    // A change among the rows not read yet, or after them, is merged as a whole read would: with them read.
    if (reader_.unreadRows() > 0 && !changes->keys.empty() && changes->keys.back() > reader_.lastReadKey())
        readAllRows();
    if (state_ == DatasetState::Edit && currentKey) {
        auto edited = std::lower_bound(changes->keys.begin(), changes->keys.end(), *currentKey);
        if (edited != changes->keys.end() && *edited == *currentKey) {
            changes->keys.erase(edited);
            reader_.defer(*currentKey);
        }
    }
    SnapshotPatch patch;
    if (!changes->keys.empty())
        patch = reader_.readChanged(changes->keys, masterLink_.get());
    reader_.setPosition(std::move(changes->position));
    if (patch.empty())
        return MergeOutcome::Unchanged;
    auto announce = [this](DatasetEvent event, int first, int count) { announceRows(event, first, count); };
    if (shown_.filterReadsLookups() || !shown_.patch(patch, announce)) {
        shown_.rebuild();
        notifyListeners(DatasetEvent::DataReset);
    }
    restoreCurrent(currentKey, currentIndex);
    return MergeOutcome::Changed;
}

void Dataset::restoreCurrent(std::optional<int64_t> key, int index) {
    std::optional<int> found = key ? shownIndexOfKey(*key) : std::nullopt;
    // The same row at another index is no move: the rows announced before it took it there.
    shown_.setCurrent(found ? *found : std::min(std::max(index, 0), shown_.count() - 1));
    if (!found)
        notifyListeners(DatasetEvent::Scrolled);
}

void Dataset::announceValuesChanged() {
    if (active() && displayRowCount() > 0)
        announceRows(DatasetEvent::RowsChanged, 0, displayRowCount());
}

void Dataset::announceRows(DatasetEvent event, int first, int count) {
    eventRows_ = {first, count};
    notifyListeners(event);
}

// ---- Reading values ------------------------------------------------------------------------------------

bool Dataset::mayBeUnread(int64_t key) const {
    // Rows not read yet have keys above those read before them and below the tail rows.
    if (reader_.unreadRows() == 0 || key <= reader_.lastReadKey())
        return false;
    return reader_.tailRows() == 0 || key < reader_.rows().keyAt(reader_.headRows());
}

std::optional<int> Dataset::shownIndexOfKey(int64_t key) const {
    if (mayBeUnread(key))
        readRestForConstReader();
    return shown_.indexOfKey(key);
}

Value Dataset::lookupByKey(std::string_view matchField, const Value& key, std::string_view resultField) const {
    if (!active() || key.isNull())
        return {};
    auto match = findField(matchField);
    auto result = findField(resultField);
    if (!match || !result)
        return {};
    const Snapshot& rows = reader_.rows();
    if (*match == fields_.key()) {
        if (!key.isInteger())
            return {};
        if (mayBeUnread(key.asInteger()))
            readRestForConstReader();
        auto row = rows.findKey(key.asInteger());
        return row ? rowValue(*row, *result) : Value();
    }
    readRestForConstReader();
    for (size_t row = 0; row < rows.rowCount(); ++row)
        if (!rows.isDeleted(row) && rowValue(row, *match) == key)
            return rowValue(row, *result);
    return {};
}

Value Dataset::shownValue(int row, int fieldIndex) const {
    if (isUnread(row) || row >= shown_.count() + static_cast<int>(reader_.unreadRows()))
        readRestForConstReader();
    return rowValue(shown_.storeRowAt(shownAt(row)), fieldIndex);
}

std::optional<int> Dataset::shownRowOfKey(int64_t key) const {
    std::optional<int> shown = active() ? shownIndexOfKey(key) : std::nullopt;
    return shown ? std::optional<int>(indexOfShown(*shown)) : std::nullopt;
}

std::vector<std::pair<int, int>> Dataset::shownRowsWithKeysBetween(int64_t first, int64_t last) const {
    if (!active() || first > last)
        return {};
    readRestForConstReader();
    return shown_.withKeysBetween(first, last);
}

Value Dataset::currentValue(int fieldIndex) const {
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return buffer_.value(fields_, fieldIndex);
    if (!active() || shown_.current() < 0)
        return {};
    return rowValue(shown_.currentStoreRow(), fieldIndex);
}

int Dataset::displayRowCount() const {
    if (!active())
        return 0;
    return shown_.count() + static_cast<int>(reader_.unreadRows()) + (state_ == DatasetState::Insert ? 1 : 0);
}

int Dataset::displayCurrentRow() const {
    return state_ == DatasetState::Insert ? buffer_.insertPosition() : currentIndex();
}

Value Dataset::displayValue(int displayRow, int fieldIndex) const {
    if (!active() || displayRow < 0 || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    if (state_ == DatasetState::Insert) {
        if (displayRow == buffer_.insertPosition())
            return buffer_.value(fields_, fieldIndex);
        if (displayRow > buffer_.insertPosition())
            --displayRow;
    } else if (state_ == DatasetState::Edit && displayRow == currentIndex()) {
        return buffer_.value(fields_, fieldIndex);
    }
    if (isUnread(displayRow))
        readRestForConstReader();
    int shown = shownAt(displayRow);
    if (shown >= shown_.count())
        return {};
    return rowValue(shown_.storeRow(shown), fieldIndex);
}

// ---- Moving --------------------------------------------------------------------------------------------

int Dataset::recordCount() const {
    checkActive();
    return shown_.count() + static_cast<int>(reader_.unreadRows());
}

void Dataset::setCurrent(int index) {
    if (index == shown_.current())
        return;
    shown_.setCurrent(index);
    notifyListeners(DatasetEvent::Scrolled);
}

void Dataset::first() {
    checkActive();
    finishEditing();
    setCurrent(shown_.empty() ? -1 : 0);
}

void Dataset::readLastPage() {
    if (reader_.unreadRows() == 0 || reader_.tailRows() > 0 || reader_.reading())
        return;
    size_t shownBefore = shown_.count() + reader_.unreadRows();
    size_t first = reader_.rows().rowCount();
    shown_.appendRead(first, first + reader_.readLastPage());
    if (reader_.unreadRows() == 0)
        finishReading(shownBefore);
}

void Dataset::last() {
    checkActive();
    finishEditing();
    // The last rows alone, read backwards from the end; those before them follow as for any other move.
    readLastPage();
    setCurrent(shown_.count() - 1);
}

void Dataset::next() {
    checkActive();
    finishEditing();
    if (isUnread(currentIndex() + 1))
        readAllRows();
    if (shown_.current() + 1 < shown_.count())
        setCurrent(shown_.current() + 1);
}

void Dataset::prior() {
    checkActive();
    finishEditing();
    if (shown_.current() > 0 && isUnread(currentIndex() - 1))
        readAllRows();
    if (shown_.current() > 0)
        setCurrent(shown_.current() - 1);
}

void Dataset::moveTo(int index) {
    checkActive();
    finishEditing();
    // A row among the last ones (the grid's Ctrl+End) needs only the last page.
    if (isUnread(index) && reader_.tailRows() == 0 &&
        index >= recordCount() - static_cast<int>(reader_.rows().pageRows()))
        readLastPage();
    if (index >= recordCount() || isUnread(index))
        readAllRows();
    if (shown_.empty())
        return;
    setCurrent(shownAt(std::clamp(index, 0, recordCount() - 1)));
}

// ---- Editing -------------------------------------------------------------------------------------------

void Dataset::edit() {
    checkActive();
    if (state_ != DatasetState::Browse)
        return;
    if (shown_.empty()) {
        insert();
        return;
    }
    std::vector<Value> values(fields_.count());
    for (int field : fields_.dataFields())
        values[field] = rowValue(shown_.currentStoreRow(), field);
    buffer_.startEdit(std::move(values));
    state_ = DatasetState::Edit;
    notifyListeners(DatasetEvent::StateChanged);
}

void Dataset::insert() {
    checkActive();
    finishEditing();
    startInsert(shown_.current() < 0 ? 0 : currentIndex());
}

void Dataset::startInsert(int position) {
    buffer_.startInsert(fields_.count(), position);
    // A new detail row belongs to the master's current row.
    if (masterLink_)
        buffer_.preset(shown_.detailField(), reader_.linkKey());
    state_ = DatasetState::Insert;
    notifyListeners(DatasetEvent::StateChanged);
    notifyListeners(DatasetEvent::DataReset);
}

void Dataset::setFieldValue(int fieldIndex, const Value& value) {
    requireEditing();
    const FieldDef& def = fields_.def(fieldIndex);
    if (def.isLookup)
        return setLookupValue(fieldIndex, value);
    buffer_.set(def, fieldIndex, value);
    notifyListeners(DatasetEvent::RowChanged);
}

void Dataset::revertFieldValue(int fieldIndex) {
    requireEditing();
    if (fields_.def(fieldIndex).isLookup)
        return;
    buffer_.revert(fieldIndex);
    notifyListeners(DatasetEvent::RowChanged);
}

void Dataset::setLookupValue(int fieldIndex, const Value& shown) {
    const Lookup& lookup = *fields_.lookup(fieldIndex);
    if (shown.isNull() || (shown.isText() && shown.asText().empty()))
        return setFieldValue(lookup.keyField(), Value());
    if (auto key = lookup.keyFor(shown))
        return setFieldValue(lookup.keyField(), *key);
    std::string text = shown.isText() ? shown.asText() : std::to_string(shown.asInteger());
    throw DatabaseError("'" + text + "' is not a valid value for field '" + fields_.def(fieldIndex).name + "'.");
}

void Dataset::post() {
    checkActive();
    if (beforePost && (state_ == DatasetState::Edit || state_ == DatasetState::Insert))
        beforePost(*this);
    if (state_ == DatasetState::Edit)
        postEdit();
    else if (state_ == DatasetState::Insert)
        postInsert();
    else
        return;
    if (afterPost)
        afterPost(*this);
}

void Dataset::postEdit() {
    size_t row = shown_.currentStoreRow();
    Snapshot& rows = reader_.rows();
    std::optional<DatabaseError> answerLost;
    if (auto update = buffer_.update(fields_, rows.valueAt(row, fields_.column(fields_.key())))) {
        Connection& connection = *reader_.connection();
        const int64_t key = rows.keyAt(row);
        int64_t changedRows = 0;
        try {
            changedRows = connection.execute(update->sql, update->parameters);
        } catch (const DatabaseError& error) {
            if (error.kind() != DatabaseErrorKind::ConnectionLost)
                throw;
            // The answer is lost, not necessarily the change: what the row holds now tells, read once connected
            // again. Where that fails too, nothing is known, and the edit stays as it was.
            bool reached = buffer_.storedAsTyped(connection, fields_, key);
            if (!reached)
                throw DatabaseError::connectionLostDuringSave(false, error.what());
            answerLost = DatabaseError::connectionLostDuringSave(true, error.what());
        }
        // A row that holds what was typed already (a save whose answer was lost, then saved again) is saved.
        if (!answerLost && changedRows == 0 && !buffer_.storedAsTyped(connection, fields_, key)) {
            buffer_.markRefused();
            throw buffer_.refusedUpdate(connection, fields_, key);
        }
        for (const auto& [column, value] : buffer_.changedColumns(fields_))
            rows.setValue(row, column, value);
    }
    state_ = DatasetState::Browse;
    buffer_.clear();
    notifyListeners(DatasetEvent::StateChanged);
    if (!shown_.passes(row)) {
        shown_.removeCurrent();
        notifyListeners(DatasetEvent::DataReset);
        notifyListeners(DatasetEvent::Scrolled);
    } else {
        notifyListeners(DatasetEvent::RowChanged);
    }
    // Saved, and the clerk is told the connection was lost meanwhile.
    if (answerLost)
        throw *answerLost;
}

void Dataset::postInsert() {
    // The new row goes after every row: after those not read yet too, as a tail row (see TableReader::tailRows).
    Statement insert = buffer_.insert(fields_);
    Connection& connection = *reader_.connection();
    std::optional<int64_t> key;
    std::optional<DatabaseError> answerLost;
    // An earlier insert of this row whose outcome is unknown may be in the database by now: never twice.
    if (auto after = buffer_.unansweredInsertAfter())
        key = buffer_.insertedAfter(connection, fields_, *after);
    if (!key) {
        const int64_t lastKey = reader_.highestKnownKey();
        try {
            connection.execute(insert.sql, insert.parameters);
            key = connection.lastInsertId(tableName());
        } catch (const DatabaseError& error) {
            bool outcomeUnknown = error.kind() == DatabaseErrorKind::ConnectionLost ||
                                  (error.kind() == DatabaseErrorKind::Cancelled && !error.saveReachedDatabase());
            if (!outcomeUnknown)
                throw;
            buffer_.markUnansweredInsert(lastKey);
            if (error.kind() != DatabaseErrorKind::ConnectionLost)
                throw;
            // The answer is lost, not necessarily the row: a row newer than any this dataset knows, holding exactly
            // what was sent, tells, read once connected again.
            key = buffer_.insertedAfter(connection, fields_, lastKey);
            if (!key)
                throw DatabaseError::connectionLostDuringSave(false, error.what());
            answerLost = DatabaseError::connectionLostDuringSave(true, error.what());
        }
    }
    size_t row = reader_.appendInserted(*key);
    state_ = DatasetState::Browse;
    int position = buffer_.insertPosition();
    buffer_.clear();
    if (shown_.passes(row))
        shown_.appendCurrent(row);
    else
        shown_.setCurrent(shownAt(std::min(position, recordCount() - 1)));
    notifyListeners(DatasetEvent::StateChanged);
    notifyListeners(DatasetEvent::DataReset);
    notifyListeners(DatasetEvent::Scrolled);
    // Saved, and the clerk is told the connection was lost meanwhile.
    if (answerLost)
        throw *answerLost;
}

void Dataset::cancel() {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return;
    bool wasInsert = state_ == DatasetState::Insert;
    state_ = DatasetState::Browse;
    buffer_.clear();
    notifyListeners(DatasetEvent::StateChanged);
    notifyListeners(wasInsert ? DatasetEvent::DataReset : DatasetEvent::RowChanged);
}

std::string Dataset::entryName() const {
    auto field = findField(entryNameField_);
    Value name = field ? shownValue(currentIndex(), *field) : Value();
    return name.isText() ? name.asText() : std::string();
}

void Dataset::deleteRecord() {
    checkActive();
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    checkNotEmpty();
    // The row after the one deleted takes its place: with the rows not read yet in theirs.
    if (reader_.tailRows() > 0)
        readAllRows();
    size_t row = shown_.currentStoreRow();
    Value key = reader_.rows().valueAt(row, fields_.column(fields_.key()));
    const StatementWriter& statements = fields_.statements();
    Statement remove = rowUses_.empty() ? statements.remove(key) : statements.removeUnused(key, rowUses_);
    Connection& connection = *reader_.connection();
    if (connection.execute(remove.sql, remove.parameters) == 0 && !rowUses_.empty()) {
        // Still used, or deleted at another seat already (then it goes here too).
        Statement count = StatementWriter::countOwners(key, rowUses_);
        auto rows = connection.query(count.sql, count.parameters);
        int64_t owners = rows->next() ? rows->integerAt(0) : 0;
        if (owners > 0)
            throw DatabaseError::entryInUse(name_, entryName(), owners);
    }
    cancel();
    reader_.rows().markDeleted(row);
    shown_.removeCurrent();
    notifyListeners(DatasetEvent::DataReset);
    notifyListeners(DatasetEvent::Scrolled);
}

// ---- Bookmarks and locate ------------------------------------------------------------------------------

Bookmark Dataset::bookmark() const {
    if (!active() || state_ == DatasetState::Insert || shown_.current() < 0)
        return {};
    return {reader_.rows().keyAt(shown_.currentStoreRow())};
}

bool Dataset::bookmarkValid(const Bookmark& bookmark) const {
    return active() && bookmark.key && shownIndexOfKey(*bookmark.key);
}

void Dataset::gotoBookmark(const Bookmark& bookmark) {
    checkActive();
    finishEditing();
    auto index = bookmark.key ? shownIndexOfKey(*bookmark.key) : std::nullopt;
    if (!index)
        throw DatabaseError(name_ + ": Record not found");
    setCurrent(*index);
}

bool Dataset::locate(std::string_view fieldName, std::string_view text, LocateOptions options) {
    checkActive();
    int fieldIndex = fieldByName(fieldName).index();
    finishEditing();
    checkActive();
    auto match = LocateMatch::of(fields_.def(fieldIndex), text, options);
    if (!match)
        return false;
    std::optional<int> found;
    if (fieldIndex == fields_.key() && match->integer()) {
        found = shownIndexOfKey(*match->integer());
    } else {
        readAllRows();
        for (int i = 0; i < shown_.count() && !found; ++i)
            if (match->matches(rowValue(shown_.storeRow(i), fieldIndex)))
                found = i;
    }
    if (!found)
        return false;
    setCurrent(*found);
    return true;
}

// ---- Events --------------------------------------------------------------------------------------------

int Dataset::addListener(Listener listener) {
    int id = nextListenerId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void Dataset::removeListener(int id) {
    listeners_.erase(id);
}

void Dataset::notifyListeners(DatasetEvent event) {
    std::vector<int> ids;
    ids.reserve(listeners_.size());
    for (const auto& entry : listeners_)
        ids.push_back(entry.first);
    for (int id : ids) {
        auto it = listeners_.find(id);
        if (it != listeners_.end()) {
            Listener listener = it->second;
            listener(*this, event);
        }
    }
}

} // namespace docreg
