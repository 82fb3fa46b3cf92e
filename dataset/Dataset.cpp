// The table dataset's cursor: opening onto a snapshot, moving, the edit buffer and saving it, the filter, events.
#include "dataset/Dataset.h"

#include "dataset/DataSource.h"
#include "dataset/MasterLink.h"
#include "db/DatabaseError.h"
#include "db/Text.h"

#include <algorithm>

namespace docreg {

namespace {

const char* const kKeyColumn = "number";

} // namespace

// ---- Configuration -------------------------------------------------------------------------------------

Dataset::Dataset(std::string name) : name_(std::move(name)) {
    snapshot_.setPageRows(newDatasetPageRows());
}

Dataset::~Dataset() = default;

void Dataset::setFields(std::vector<FieldDef> fields) {
    if (active())
        throw DatabaseError(name_ + ": fields cannot change while the dataset is open.");
    fields_ = std::move(fields);
    fieldsFromTable_ = false;
    resolveFields();
    // Rows kept from before hold other columns.
    snapshot_.clear();
}

void Dataset::setMasterLink(DataSource* master, std::string masterField, std::string detailField) {
    masterLink_.reset();
    if (master)
        masterLink_ = std::make_unique<MasterLink>(master->dataset(), std::move(masterField), std::move(detailField),
                                                   [this](DatasetEvent event) { followMaster(event); });
}

void Dataset::setRowUses(std::vector<RowUse> uses, std::string entryNameField) {
    rowUses_ = std::move(uses);
    entryNameField_ = std::move(entryNameField);
}

std::string Dataset::fieldLabel(int fieldIndex) const {
    const std::string& name = fields_.at(fieldIndex).name;
    for (const auto& [field, label] : fieldLabels_)
        if (equalsIgnoreCase(field, name))
            return label;
    return name;
}

void Dataset::resolveFields() {
    storeColumnOfField_.assign(fields_.size(), -1);
    fieldOfStoreColumn_.clear();
    lookups_.assign(fields_.size(), std::nullopt);
    std::vector<std::string> columns;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef& def = fields_[i];
        if (def.isLookup) {
            if (auto key = findField(def.lookup.keyField); key && !fields_[*key].isLookup)
                lookups_[i].emplace(def.lookup, *key);
            continue;
        }
        storeColumnOfField_[i] = static_cast<int>(fieldOfStoreColumn_.size());
        fieldOfStoreColumn_.push_back(static_cast<int>(i));
        columns.push_back(def.name);
    }
    statements_ = StatementWriter(table_, std::move(columns), kKeyColumn);
}

// ---- State checks --------------------------------------------------------------------------------------

void Dataset::checkActive() const {
    if (!active())
        throw DatabaseError::datasetClosed(name_);
}

void Dataset::checkNotEmpty() const {
    if (visible_.empty())
        throw DatabaseError(name_ + ": Cannot perform this operation on an empty dataset");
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
    return std::find(changed_.begin(), changed_.end(), true) != changed_.end();
}

// ---- Fields --------------------------------------------------------------------------------------------

std::optional<int> Dataset::findField(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (equalsIgnoreCase(fields_[i].name, name))
            return static_cast<int>(i);
    return std::nullopt;
}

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
    const std::optional<Lookup>& lookup = lookups_.at(fieldIndex);
    return lookup ? std::optional<int>(lookup->keyField()) : std::nullopt;
}

// ---- Opening and loading -------------------------------------------------------------------------------

void Dataset::open() {
    if (active())
        return;
    if (!connection_)
        throw DatabaseError(name_ + ": the dataset has no connection");
    if (fields_.empty() || fieldsFromTable_) {
        std::vector<FieldDef> fields;
        for (const ColumnInfo& column : connection_->tableColumns(table_))
            fields.push_back(FieldDef::column(columnSpelling_ ? columnSpelling_(column.name) : column.name, column.kind,
                                              column.size));
        fields_ = std::move(fields);
        fieldsFromTable_ = true;
    }
    resolveFields();
    auto key = findField(kKeyColumn);
    if (!key || fields_[*key].isLookup)
        throw DatabaseError(name_ + ": the table " + table_ + " has no key column '" + kKeyColumn + "'");
    keyField_ = *key;
    // Rows are found by their key as an integer; a key of another kind would be read as integers it does not hold.
    if (!storedAsInteger(fields_[keyField_].kind) || fields_[keyField_].kind == FieldKind::Boolean)
        throw DatabaseError(name_ + ": the key column '" + std::string(kKeyColumn) + "' of the table " + table_ +
                            " is of the kind " + std::string(fieldKindName(fields_[keyField_].kind)) +
                            "; it must be an integer counter.");
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef& def = fields_[i];
        if (def.isLookup && (!def.lookup.dataset || !lookups_[i]))
            throw DatabaseError(name_ + ": lookup field '" + def.name + "' has no key field '" + def.lookup.keyField +
                                "'");
    }
    detailField_ = -1;
    if (masterLink_) {
        auto link = findField(masterLink_->detailField());
        if (!link || fields_[*link].isLookup)
            throw DatabaseError(name_ + ": the master link names no field '" + masterLink_->detailField() + "'");
        detailField_ = *link;
    }
    compileFilter();
    chooseHeldColumns();
    bool patched = reopenFromChanges();
    if (!patched && !openFirstRows())
        loadSnapshot();
    // The first page is read with the rest, so that what shows first is what the database held at the open; a
    // page read later shows its rows as they are then.
    snapshot_.readPageOf(0);
    state_ = DatasetState::Browse;
    ++openCount_;
    if (!patched)
        rebuildVisible();
    current_ = visible_.empty() ? -1 : 0;
    notifyListeners(DatasetEvent::Opened);
}

void Dataset::chooseHeldColumns() {
    std::vector<bool> held(fieldOfStoreColumn_.size(), !pagedReading_ || masterLink_);
    auto hold = [&](int field) {
        if (field >= 0 && storeColumnOfField_[field] >= 0)
            held[storeColumnOfField_[field]] = true;
    };
    hold(keyField_);
    hold(detailField_);
    for (const std::string& name : heldFieldNames_)
        if (auto field = findField(name))
            hold(*field);
    if (filter_)
        for (int field : filter_->fieldIndexes())
            hold(lookups_[field] ? lookups_[field]->keyField() : field);
    std::vector<bool> integerColumns;
    std::vector<std::string> heldNames, pagedNames = {kKeyColumn};
    fieldOfHeldColumn_.clear();
    for (size_t column = 0; column < fieldOfStoreColumn_.size(); ++column) {
        const FieldDef& def = fields_[fieldOfStoreColumn_[column]];
        integerColumns.push_back(storedAsInteger(def.kind));
        if (held[column]) {
            heldNames.push_back(def.name);
            fieldOfHeldColumn_.push_back(fieldOfStoreColumn_[column]);
        } else {
            pagedNames.push_back(def.name);
        }
    }
    snapshot_.setLayout(std::move(integerColumns), storeColumnOfField_[keyField_], std::move(held));
    heldStatements_ = StatementWriter(table_, std::move(heldNames), kKeyColumn);
    pageStatements_ = StatementWriter(table_, std::move(pagedNames), kKeyColumn);
    snapshot_.setPageReader([this](int64_t firstKey, int64_t lastKey) { return readPage(firstKey, lastKey); });
}

bool Dataset::filterColumnsHeld() const {
    if (!filter_)
        return true;
    for (int field : filter_->fieldIndexes()) {
        int column = storeColumnOfField_[lookups_[field] ? lookups_[field]->keyField() : field];
        if (!snapshot_.holds(static_cast<size_t>(column)))
            return false;
    }
    return true;
}

void Dataset::loadSnapshot() {
    // The key and the rows are taken together: when the read fails, both stay as they were.
    Value key;
    std::unique_ptr<ResultSet> rows;
    std::unique_ptr<ChangePosition> position;
    if (masterLink_)
        key = masterLink_->masterKey();
    if (!masterLink_ || !key.isNull()) {
        // Taken before the read: a change committed in between is read again later, never missed.
        if (changeFeed_)
            position = changeFeed_->position();
        if (masterLink_) {
            Statement select = heldStatements_.selectLinked(masterLink_->detailField(), key);
            rows = connection_->query(select.sql, select.parameters);
        } else {
            Statement select = heldStatements_.selectAll();
            rows = connection_->stream(select.sql, select.parameters);
        }
    }
    // A detail's rows are few; a whole table may take long.
    bool wasReading = reading_;
    reading_ = true;
    ReadProgressScope progress(masterLink_ ? nullptr : readProgress_, name_, snapshot_.rowCount());
    try {
        snapshot_.load(rows.get(), std::move(position), 0, progress.counter());
    } catch (const DatabaseError&) {
        reading_ = wasReading;
        if (rows)
            explainUnreadableValue(*rows);
        throw;
    }
    reading_ = wasReading;
    detailKey_ = std::move(key);
    loadedSelect_ = heldStatements_.selectAll().sql;
    deferredKeys_.clear();
    unreadRows_ = 0;
}

void Dataset::explainUnreadableValue(const ResultSet& rows) const {
    for (size_t column = 0; column < fieldOfHeldColumn_.size(); ++column) {
        const FieldDef& def = fields_[fieldOfHeldColumn_[column]];
        int index = static_cast<int>(column);
        if (!storedAsInteger(def.kind) || rows.isNull(index))
            continue;
        try {
            rows.integerAt(index);
        } catch (const DatabaseError&) {
            auto keyColumn = std::find(fieldOfHeldColumn_.begin(), fieldOfHeldColumn_.end(), keyField_);
            throw DatabaseError(name_ + ": the column " + def.name + " of the table " + table_ + " holds '" +
                                std::string(rows.textAt(index)) + "' in the row whose " + kKeyColumn + " is " +
                                std::string(rows.textAt(static_cast<int>(keyColumn - fieldOfHeldColumn_.begin()))) +
                                ", which is no " + std::string(fieldKindName(def.kind)) + " value.");
        }
    }
}

void Dataset::close() {
    if (!active())
        return;
    state_ = DatasetState::Inactive;
    buffer_.clear();
    original_.clear();
    changed_.clear();
    editRefused_ = false;
    // Rows read only in part are not kept: the next open reads its first page again, which costs next to nothing.
    if (snapshot_.position() && unreadRows_ == 0) {
        // Kept for the next open, which reads only the rows changed meanwhile.
        closedVisible_ = std::move(visible_);
        closedFilterText_ = filterText_;
    } else {
        snapshot_.clear();
    }
    unreadRows_ = 0;
    visible_.clear();
    current_ = -1;
    notifyListeners(DatasetEvent::Closed);
}

void Dataset::refresh() {
    checkActive();
    // After a refused save the typed values are kept, to be set again on the row as it now is.
    std::vector<std::pair<int, Value>> typed;
    std::vector<Value> readBefore;
    if (state_ == DatasetState::Edit && editRefused_) {
        for (int field : fieldOfStoreColumn_)
            if (changed_[field] && buffer_[field] != original_[field])
                typed.emplace_back(field, buffer_[field]);
        readBefore = original_;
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
        if (rowValue(currentStoreRow(), field) == readBefore[field])
            setFieldValue(field, value);
    if (!modified())
        cancel();
}

// ---- Filter and master row -----------------------------------------------------------------------------

void Dataset::compileFilter() {
    filter_.reset();
    if (filterText_.empty())
        return;
    filter_ = FilterExpression::parse(filterText_, [this](std::string_view name) {
        auto index = findField(name);
        return index ? std::optional<FilterExpression::FieldRef>({*index, fields_[*index].kind}) : std::nullopt;
    });
}

bool Dataset::passesFilter(size_t storeRow) const {
    if (snapshot_.isDeleted(storeRow))
        return false;
    if (masterLink_ && rowValue(storeRow, detailField_) != detailKey_)
        return false;
    return !filter_ || filter_->matches([&](int field) { return rowValue(storeRow, field); });
}

void Dataset::rebuildVisible() {
    visible_.clear();
    size_t rows = snapshot_.rowCount();
    visible_.reserve(rows);
    for (size_t row = 0; row < rows; ++row)
        if (passesFilter(row))
            visible_.push_back(static_cast<uint32_t>(row));
}

void Dataset::setFilterText(std::string text) {
    if (!active()) {
        filterText_ = std::move(text);
        return;
    }
    std::string oldText = filterText_;
    filterText_ = text;
    try {
        compileFilter();
    } catch (...) {
        filterText_ = oldText;
        compileFilter();
        throw;
    }
    // Finishing the edit may post and reopen, which compiles the filter again from filterText_.
    filterText_ = oldText;
    compileFilter();
    finishEditing();
    checkActive();
    filterText_ = std::move(text);
    compileFilter();
    if (!filterColumnsHeld()) {
        // The filter reads a field read by page so far: it is held for every row from now on, all read again.
        chooseHeldColumns();
        loadSnapshot();
    } else if (!filterText_.empty()) {
        // Which rows pass can be told only of rows read; with no filter, the rows not read yet simply follow.
        try {
            readAllRows();
        } catch (...) {
            filterText_ = oldText;
            compileFilter();
            throw;
        }
    }
    showFromFirstRow();
}

void Dataset::showFromFirstRow() {
    rebuildVisible();
    current_ = visible_.empty() ? -1 : 0;
    notifyListeners(DatasetEvent::DataReset);
    notifyListeners(DatasetEvent::Scrolled);
}

void Dataset::followMaster(DatasetEvent event) {
    if (!active())
        return;
    bool wholesale = event == DatasetEvent::Opened || event == DatasetEvent::Closed || event == DatasetEvent::DataReset;
    if (!wholesale && (event == DatasetEvent::RowChanged || masterLink_->masterKey() == detailKey_))
        return;
    finishEditing();
    loadSnapshot();
    showFromFirstRow();
}

// ---- Reading values ------------------------------------------------------------------------------------

std::optional<int> Dataset::visibleIndexOfStoreRow(size_t storeRow) const {
    auto it = std::lower_bound(visible_.begin(), visible_.end(), static_cast<uint32_t>(storeRow));
    if (it == visible_.end() || *it != storeRow)
        return std::nullopt;
    return static_cast<int>(it - visible_.begin());
}

std::optional<int> Dataset::visibleIndexOfKey(int64_t key) const {
    // Rows not read yet all have keys above those read.
    if (unreadRows_ > 0 && key > lastReadKey_)
        requireAllRows();
    auto row = snapshot_.findKey(key);
    return row ? visibleIndexOfStoreRow(*row) : std::nullopt;
}

Value Dataset::lookupByKey(std::string_view matchField, const Value& key, std::string_view resultField) const {
    if (!active() || key.isNull())
        return {};
    auto match = findField(matchField);
    auto result = findField(resultField);
    if (!match || !result)
        return {};
    if (*match == keyField_) {
        if (!key.isInteger())
            return {};
        if (unreadRows_ > 0 && key.asInteger() > lastReadKey_)
            requireAllRows();
        auto row = snapshot_.findKey(key.asInteger());
        return row ? rowValue(*row, *result) : Value();
    }
    requireAllRows();
    for (size_t row = 0; row < snapshot_.rowCount(); ++row)
        if (!snapshot_.isDeleted(row) && rowValue(row, *match) == key)
            return rowValue(row, *result);
    return {};
}

Value Dataset::shownValue(int row, int fieldIndex) const {
    if (row >= static_cast<int>(visible_.size()))
        requireAllRows();
    return rowValue(visible_.at(row), fieldIndex);
}

std::optional<int> Dataset::shownRowOfKey(int64_t key) const {
    return active() ? visibleIndexOfKey(key) : std::nullopt;
}

std::vector<std::pair<int, int>> Dataset::shownRowsWithKeysBetween(int64_t first, int64_t last) const {
    std::vector<std::pair<int, int>> runs;
    if (!active() || first > last)
        return runs;
    requireAllRows();
    auto keyOf = [&](uint32_t row) { return snapshot_.keyAt(row); };
    if (snapshot_.inKeyOrder()) {
        auto from =
            std::partition_point(visible_.begin(), visible_.end(), [&](uint32_t row) { return keyOf(row) < first; });
        auto to = std::partition_point(from, visible_.end(), [&](uint32_t row) { return keyOf(row) <= last; });
        if (from != to)
            runs.emplace_back(static_cast<int>(from - visible_.begin()), static_cast<int>(to - from));
        return runs;
    }
    for (size_t i = 0; i < visible_.size(); ++i) {
        int64_t key = keyOf(visible_[i]);
        if (key < first || key > last)
            continue;
        if (!runs.empty() && runs.back().first + runs.back().second == static_cast<int>(i))
            ++runs.back().second;
        else
            runs.emplace_back(static_cast<int>(i), 1);
    }
    return runs;
}

Value Dataset::rowValue(size_t storeRow, int fieldIndex) const {
    if (const std::optional<Lookup>& lookup = lookups_[fieldIndex])
        return lookup->resultFor(rowValue(storeRow, lookup->keyField()));
    return snapshot_.valueAt(storeRow, storeColumnOfField_[fieldIndex]);
}

Value Dataset::bufferValue(int fieldIndex) const {
    if (const std::optional<Lookup>& lookup = lookups_[fieldIndex])
        return lookup->resultFor(buffer_[lookup->keyField()]);
    return buffer_[fieldIndex];
}

Value Dataset::currentValue(int fieldIndex) const {
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return bufferValue(fieldIndex);
    if (!active() || current_ < 0)
        return {};
    return rowValue(currentStoreRow(), fieldIndex);
}

int Dataset::displayRowCount() const {
    if (!active())
        return 0;
    return static_cast<int>(visible_.size() + unreadRows_) + (state_ == DatasetState::Insert ? 1 : 0);
}

bool Dataset::displayRowRead(int displayRow) const {
    if (state_ == DatasetState::Insert && displayRow >= insertPosition_) {
        if (displayRow == insertPosition_)
            return true;
        --displayRow;
    }
    return unreadRows_ == 0 || displayRow < static_cast<int>(visible_.size());
}

int Dataset::displayCurrentRow() const {
    return state_ == DatasetState::Insert ? insertPosition_ : current_;
}

Value Dataset::displayValue(int displayRow, int fieldIndex) const {
    if (!active() || displayRow < 0 || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    if (state_ == DatasetState::Insert) {
        if (displayRow == insertPosition_)
            return bufferValue(fieldIndex);
        if (displayRow > insertPosition_)
            --displayRow;
    } else if (state_ == DatasetState::Edit && displayRow == current_) {
        return bufferValue(fieldIndex);
    }
    if (displayRow >= static_cast<int>(visible_.size()) && unreadRows_ > 0)
        requireAllRows();
    if (displayRow >= static_cast<int>(visible_.size()))
        return {};
    return rowValue(visible_[displayRow], fieldIndex);
}

const Lookup* Dataset::lookupOf(int fieldIndex) const {
    const std::optional<Lookup>& lookup = lookups_.at(fieldIndex);
    return lookup ? &*lookup : nullptr;
}

// ---- Moving --------------------------------------------------------------------------------------------

int Dataset::recordCount() const {
    checkActive();
    return static_cast<int>(visible_.size() + unreadRows_);
}

void Dataset::setCurrent(int index) {
    if (index == current_)
        return;
    current_ = index;
    notifyListeners(DatasetEvent::Scrolled);
}

void Dataset::first() {
    checkActive();
    finishEditing();
    setCurrent(visible_.empty() ? -1 : 0);
}

void Dataset::last() {
    checkActive();
    finishEditing();
    readAllRows();
    setCurrent(static_cast<int>(visible_.size()) - 1);
}

void Dataset::next() {
    checkActive();
    finishEditing();
    if (current_ + 1 >= static_cast<int>(visible_.size()))
        readAllRows();
    if (current_ + 1 < static_cast<int>(visible_.size()))
        setCurrent(current_ + 1);
}

void Dataset::prior() {
    checkActive();
    finishEditing();
    if (current_ > 0)
        setCurrent(current_ - 1);
}

void Dataset::moveTo(int index) {
    checkActive();
    finishEditing();
    if (index >= static_cast<int>(visible_.size()))
        readAllRows();
    if (visible_.empty())
        return;
    setCurrent(std::clamp(index, 0, static_cast<int>(visible_.size()) - 1));
}

// ---- Editing -------------------------------------------------------------------------------------------

void Dataset::edit() {
    checkActive();
    if (state_ != DatasetState::Browse)
        return;
    if (visible_.empty()) {
        insert();
        return;
    }
    buffer_.assign(fields_.size(), Value());
    for (int field : fieldOfStoreColumn_)
        buffer_[field] = rowValue(currentStoreRow(), field);
    original_ = buffer_;
    changed_.assign(fields_.size(), false);
    state_ = DatasetState::Edit;
    notifyListeners(DatasetEvent::StateChanged);
}

void Dataset::insert() {
    checkActive();
    finishEditing();
    startInsert(current_ < 0 ? 0 : current_);
}

void Dataset::startInsert(int position) {
    buffer_.assign(fields_.size(), Value());
    original_ = buffer_;
    changed_.assign(fields_.size(), false);
    if (masterLink_) {
        // A new detail row belongs to the master's current row.
        buffer_[detailField_] = detailKey_;
        original_[detailField_] = detailKey_;
    }
    insertPosition_ = position;
    state_ = DatasetState::Insert;
    notifyListeners(DatasetEvent::StateChanged);
    notifyListeners(DatasetEvent::DataReset);
}

void Dataset::setFieldValue(int fieldIndex, const Value& value) {
    requireEditing();
    const FieldDef& def = fields_.at(fieldIndex);
    if (def.isLookup)
        return setLookupValue(fieldIndex, value);
    if (def.readOnly)
        throw DatabaseError("Field '" + def.name + "' cannot be modified");
    if (value.isText() && def.size > 0 && def.kind == FieldKind::Text) {
        size_t length = utf8Length(value.asText());
        if (length > static_cast<size_t>(def.size))
            throw DatabaseError("The value for field '" + def.name + "' is " + std::to_string(length) +
                                " characters long; at most " + std::to_string(def.size) + " are allowed.");
    }
    buffer_[fieldIndex] = value;
    changed_[fieldIndex] = true;
    notifyListeners(DatasetEvent::RowChanged);
}

void Dataset::revertFieldValue(int fieldIndex) {
    requireEditing();
    if (fields_.at(fieldIndex).isLookup)
        return;
    buffer_[fieldIndex] = original_[fieldIndex];
    changed_[fieldIndex] = false;
    notifyListeners(DatasetEvent::RowChanged);
}

void Dataset::setLookupValue(int fieldIndex, const Value& shown) {
    const Lookup& lookup = *lookups_[fieldIndex];
    if (shown.isNull() || (shown.isText() && shown.asText().empty()))
        return setFieldValue(lookup.keyField(), Value());
    if (auto key = lookup.keyFor(shown))
        return setFieldValue(lookup.keyField(), *key);
    std::string text = shown.isText() ? shown.asText() : std::to_string(shown.asInteger());
    throw DatabaseError("'" + text + "' is not a valid value for field '" + fields_[fieldIndex].name + "'.");
}

void Dataset::post() {
    checkActive();
    if (state_ == DatasetState::Edit)
        postEdit();
    else if (state_ == DatasetState::Insert)
        postInsert();
    else
        return;
    if (afterPost)
        afterPost(*this);
}

std::vector<Value> Dataset::bufferColumns(const std::vector<Value>& buffer) const {
    std::vector<Value> columns;
    columns.reserve(fieldOfStoreColumn_.size());
    for (int field : fieldOfStoreColumn_)
        columns.push_back(buffer[field]);
    return columns;
}

void Dataset::postEdit() {
    size_t row = currentStoreRow();
    std::vector<Value> original = bufferColumns(original_);
    std::vector<Value> changed = bufferColumns(buffer_);
    std::vector<bool> overwritten;
    for (int field : fieldOfStoreColumn_)
        overwritten.push_back(fields_[field].recomputed && changed_[field]);
    int keyColumn = storeColumnOfField_[keyField_];
    if (auto update = statements_.update(snapshot_.valueAt(row, keyColumn), original, changed, overwritten)) {
        if (connection_->execute(update->sql, update->parameters) == 0) {
            editRefused_ = true;
            throw refusedUpdate();
        }
        for (size_t column = 0; column < changed.size(); ++column)
            if (changed[column] != original[column])
                snapshot_.setValue(row, column, changed[column]);
    }
    state_ = DatasetState::Browse;
    buffer_.clear();
    editRefused_ = false;
    notifyListeners(DatasetEvent::StateChanged);
    if (!passesFilter(row)) {
        visible_.erase(visible_.begin() + current_);
        current_ = std::min(current_, static_cast<int>(visible_.size()) - 1);
        notifyListeners(DatasetEvent::DataReset);
        notifyListeners(DatasetEvent::Scrolled);
    } else {
        notifyListeners(DatasetEvent::RowChanged);
    }
}

DatabaseError Dataset::refusedUpdate() {
    Statement select = statements_.selectByKey(snapshot_.keyAt(currentStoreRow()));
    auto rows = connection_->query(select.sql, select.parameters);
    if (!rows->next())
        return DatabaseError::rowDeletedElsewhere();
    std::vector<std::string> both;
    for (size_t column = 0; column < fieldOfStoreColumn_.size(); ++column) {
        int field = fieldOfStoreColumn_[column];
        if (!changed_[field] || buffer_[field] == original_[field])
            continue;
        int index = static_cast<int>(column);
        Value stored = rows->isNull(index)                    ? Value()
                       : storedAsInteger(fields_[field].kind) ? Value::integer(rows->integerAt(index))
                                                              : Value::text(std::string(rows->textAt(index)));
        // Changed there to what was typed here is no conflict.
        if (stored != original_[field] && stored != buffer_[field])
            both.push_back(fieldLabel(field));
    }
    return DatabaseError::rowChangedElsewhere(std::move(both));
}

std::string Dataset::entryName() const {
    auto field = findField(entryNameField_);
    Value name = field ? shownValue(currentIndex(), *field) : Value();
    return name.isText() ? name.asText() : std::string();
}

void Dataset::postInsert() {
    // The new row goes after every row, so those not read yet must be in place first.
    readAllRows();
    // The counter is the database's to give; a column neither set nor preset takes its default.
    std::vector<std::optional<Value>> values;
    values.reserve(fieldOfStoreColumn_.size());
    for (int field : fieldOfStoreColumn_) {
        bool left = fields_[field].kind == FieldKind::Counter || (!changed_[field] && buffer_[field].isNull());
        values.push_back(left ? std::nullopt : std::optional<Value>(buffer_[field]));
    }
    Statement insert = statements_.insert(values);
    connection_->execute(insert.sql, insert.parameters);
    int64_t key = connection_->lastInsertId(table_);
    // Read the row back, so that the number and the column defaults the database gave show at once.
    Statement select = heldStatements_.selectByKey(key);
    auto rows = connection_->query(select.sql, select.parameters);
    if (!rows->next())
        throw DatabaseError(name_ + ": the new row (number " + std::to_string(key) + ") cannot be read back.");
    size_t row = snapshot_.append(*rows);
    state_ = DatasetState::Browse;
    buffer_.clear();
    if (passesFilter(row)) {
        visible_.push_back(static_cast<uint32_t>(row));
        current_ = static_cast<int>(visible_.size()) - 1;
    } else {
        current_ = std::min(insertPosition_, static_cast<int>(visible_.size()) - 1);
    }
    notifyListeners(DatasetEvent::StateChanged);
    notifyListeners(DatasetEvent::DataReset);
    notifyListeners(DatasetEvent::Scrolled);
}

void Dataset::cancel() {
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return;
    bool wasInsert = state_ == DatasetState::Insert;
    state_ = DatasetState::Browse;
    buffer_.clear();
    editRefused_ = false;
    notifyListeners(DatasetEvent::StateChanged);
    notifyListeners(wasInsert ? DatasetEvent::DataReset : DatasetEvent::RowChanged);
}

void Dataset::deleteRecord() {
    checkActive();
    if (state_ == DatasetState::Insert) {
        cancel();
        return;
    }
    checkNotEmpty();
    size_t row = currentStoreRow();
    Value key = snapshot_.valueAt(row, storeColumnOfField_[keyField_]);
    Statement remove = rowUses_.empty() ? statements_.remove(key) : statements_.removeUnused(key, rowUses_);
    if (connection_->execute(remove.sql, remove.parameters) == 0 && !rowUses_.empty()) {
        // Still used, or deleted at another seat already (then it goes here too).
        Statement count = StatementWriter::countOwners(key, rowUses_);
        auto rows = connection_->query(count.sql, count.parameters);
        int64_t owners = rows->next() ? rows->integerAt(0) : 0;
        if (owners > 0)
            throw DatabaseError::entryInUse(name_, entryName(), owners);
    }
    cancel();
    snapshot_.markDeleted(row);
    visible_.erase(visible_.begin() + current_);
    current_ = std::min(current_, static_cast<int>(visible_.size()) - 1);
    notifyListeners(DatasetEvent::DataReset);
    notifyListeners(DatasetEvent::Scrolled);
}

// ---- Bookmarks and locate ------------------------------------------------------------------------------

Bookmark Dataset::bookmark() const {
    if (!active() || state_ == DatasetState::Insert || current_ < 0)
        return {};
    return {snapshot_.keyAt(currentStoreRow())};
}

bool Dataset::bookmarkValid(const Bookmark& bookmark) const {
    return active() && bookmark.key && visibleIndexOfKey(*bookmark.key);
}

void Dataset::gotoBookmark(const Bookmark& bookmark) {
    checkActive();
    finishEditing();
    auto index = bookmark.key ? visibleIndexOfKey(*bookmark.key) : std::nullopt;
    if (!index)
        throw DatabaseError(name_ + ": Record not found");
    setCurrent(*index);
}

bool Dataset::locate(std::string_view fieldName, std::string_view text, LocateOptions options) {
    checkActive();
    int fieldIndex = fieldByName(fieldName).index();
    finishEditing();
    checkActive();
    auto match = LocateMatch::of(fields_[fieldIndex], text, options);
    if (!match)
        return false;
    std::optional<int> found;
    if (fieldIndex == keyField_ && match->integer()) {
        found = visibleIndexOfKey(*match->integer());
    } else {
        readAllRows();
        for (size_t i = 0; i < visible_.size() && !found; ++i)
            if (match->matches(rowValue(visible_[i], fieldIndex)))
                found = static_cast<int>(i);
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
