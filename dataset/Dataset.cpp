// The table dataset: snapshot loading, cursor moves, edit buffer and saving, filter, lookups, master link.
#include "dataset/Dataset.h"

#include "dataset/DataSource.h"
#include "db/DatabaseError.h"
#include "db/Text.h"

#include <algorithm>
#include <climits>

namespace docreg {

namespace {

const char* const kKeyColumn = "number";

std::string joinNames(const std::vector<std::string>& names, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            out += separator;
        out += names[i];
    }
    return out;
}

bool textToBoolean(std::string_view text, bool& out) {
    if (equalsIgnoreCase(text, "true") || text == "1" || equalsIgnoreCase(text, "yes")) {
        out = true;
        return true;
    }
    if (equalsIgnoreCase(text, "false") || text == "0" || equalsIgnoreCase(text, "no")) {
        out = false;
        return true;
    }
    return false;
}

} // namespace

// ---- Field ---------------------------------------------------------------------------------------------

const FieldDef& Field::def() const {
    return dataset_->fields_[index_];
}

bool Field::readOnly() const {
    const FieldDef& d = def();
    if (d.readOnly)
        return true;
    if (d.isLookup) {
        auto key = dataset_->findField(d.lookup.keyField);
        return !key || dataset_->fields_[*key].readOnly;
    }
    return false;
}

Value Field::value() const {
    return dataset_->currentValue(index_);
}

std::string Field::asString() const {
    Value v = value();
    if (kind() == FieldKind::Boolean)
        return asBoolean() ? "True" : "False";
    if (v.isNull())
        return {};
    if (v.isInteger())
        return std::to_string(v.asInteger());
    if (kind() == FieldKind::DateTime)
        if (auto date = DateTime::parse(v.asText()))
            return date->toIsoString();
    return v.asText();
}

int64_t Field::asInteger() const {
    Value v = value();
    if (v.isNull())
        return 0;
    if (v.isInteger())
        return v.asInteger();
    if (auto number = parseInteger(v.asText()))
        return *number;
    throw DatabaseError("'" + v.asText() + "' is not a valid integer value for field '" + name() + "'.");
}

bool Field::asBoolean() const {
    Value v = value();
    if (v.isNull())
        return false;
    if (v.isInteger())
        return v.asInteger() != 0;
    bool result = false;
    if (textToBoolean(v.asText(), result))
        return result;
    throw DatabaseError("'" + v.asText() + "' is not a valid Boolean value for field '" + name() + "'.");
}

std::optional<DateTime> Field::asDateTime() const {
    Value v = value();
    if (v.isNull())
        return std::nullopt;
    if (v.isText())
        if (auto date = DateTime::parse(v.asText()))
            return date;
    throw DatabaseError("The value of field '" + name() + "' is not a valid date.");
}

void Field::setString(std::string_view text) {
    if (isLookup()) {
        dataset_->setLookupValue(index_, text.empty() ? Value() : Value::text(std::string(text)));
        return;
    }
    switch (kind()) {
    case FieldKind::Counter:
    case FieldKind::Integer: {
        if (text.empty())
            return clear();
        auto number = parseInteger(text);
        if (!number)
            throw DatabaseError("'" + std::string(text) + "' is not a valid integer value for field '" + name() + "'.");
        return setInteger(*number);
    }
    case FieldKind::Boolean: {
        if (text.empty())
            return clear();
        bool flag = false;
        if (!textToBoolean(text, flag))
            throw DatabaseError("'" + std::string(text) + "' is not a valid Boolean value for field '" + name() + "'.");
        return setBoolean(flag);
    }
    case FieldKind::DateTime: {
        if (text.empty())
            return clear();
        auto date = DateTime::parse(text);
        if (!date)
            throw DatabaseError("'" + std::string(text) + "' is not a valid date for field '" + name() + "'.");
        return setDateTime(*date);
    }
    case FieldKind::Text:
    case FieldKind::Memo:
        return setValue(Value::text(std::string(text)));
    }
}

void Field::setInteger(int64_t value) {
    switch (kind()) {
    case FieldKind::Boolean:
        return setValue(Value::integer(value != 0));
    case FieldKind::Text:
    case FieldKind::Memo:
        return setValue(Value::text(std::to_string(value)));
    case FieldKind::DateTime:
        throw DatabaseError("Field '" + name() + "' takes a date, not an integer.");
    case FieldKind::Counter:
    case FieldKind::Integer:
        if (value < INT32_MIN || value > INT32_MAX)
            throw DatabaseError(std::to_string(value) + " is out of range for field '" + name() + "'.");
        return setValue(Value::integer(value));
    }
}

void Field::setBoolean(bool value) {
    if (kind() == FieldKind::Text || kind() == FieldKind::Memo)
        return setValue(Value::text(value ? "True" : "False"));
    setValue(Value::integer(value ? 1 : 0));
}

void Field::setDateTime(const DateTime& value) {
    setValue(Value::text(value.toIsoString()));
}

void Field::clear() {
    setValue(Value());
}

void Field::setValue(const Value& value) {
    dataset_->setFieldValue(index_, value);
}

// ---- Dataset: configuration ----------------------------------------------------------------------------

Dataset::Dataset(std::string name) : name_(std::move(name)) {}

Dataset::~Dataset() {
    if (master_ && masterListener_ >= 0)
        master_->dataset().removeListener(masterListener_);
}

void Dataset::setFields(std::vector<FieldDef> fields) {
    if (active())
        throw DatabaseError(name_ + ": fields cannot change while the dataset is open.");
    fields_ = std::move(fields);
    fieldsFromTable_ = false;
}

void Dataset::setMasterLink(DataSource* master, std::string masterField, std::string detailField) {
    if (master_ && masterListener_ >= 0)
        master_->dataset().removeListener(masterListener_);
    master_ = master;
    masterField_ = std::move(masterField);
    detailField_ = std::move(detailField);
    masterListener_ = -1;
    if (master_)
        masterListener_ = master_->dataset().addListener([this](Dataset&, DatasetEvent e) { onMasterEvent(e); });
}

// ---- Dataset: state checks ------------------------------------------------------------------------------

void Dataset::checkActive() const {
    if (!active())
        throw DatabaseError(name_ + ": Cannot perform this operation on a closed dataset");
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

// ---- Dataset: opening and loading ----------------------------------------------------------------------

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

std::optional<int> Dataset::lookupKeyField(int fieldIndex) const {
    const FieldDef& def = fields_.at(fieldIndex);
    return def.isLookup ? findField(def.lookup.keyField) : std::nullopt;
}

Field Dataset::fieldByName(std::string_view name) {
    auto index = findField(name);
    if (!index)
        throw DatabaseError(name_ + ": Field '" + std::string(name) + "' not found");
    return Field(*this, *index);
}

std::string Dataset::selectList() const {
    std::vector<std::string> names;
    for (const FieldDef& def : fields_)
        if (!def.isLookup)
            names.push_back(def.name);
    return joinNames(names, ", ");
}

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
    storeColumnOfField_.assign(fields_.size(), -1);
    fieldOfStoreColumn_.clear();
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].isLookup)
            continue;
        storeColumnOfField_[i] = static_cast<int>(fieldOfStoreColumn_.size());
        fieldOfStoreColumn_.push_back(static_cast<int>(i));
    }
    auto key = findField(kKeyColumn);
    if (!key || fields_[*key].isLookup)
        throw DatabaseError(name_ + ": the table " + table_ + " has no key column '" + kKeyColumn + "'");
    keyField_ = *key;
    for (const FieldDef& def : fields_)
        if (def.isLookup && (!def.lookup.dataset || !findField(def.lookup.keyField)))
            throw DatabaseError(name_ + ": lookup field '" + def.name + "' has no key field '" + def.lookup.keyField +
                                "'");
    compileFilter();
    loadSnapshot();
    state_ = DatasetState::Browse;
    ++openCount_;
    rebuildVisible();
    current_ = visible_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = visible_.empty();
    notifyListeners(DatasetEvent::Opened);
}

void Dataset::loadSnapshot() {
    std::vector<bool> integerColumns;
    for (int field : fieldOfStoreColumn_)
        integerColumns.push_back(storedAsInteger(fields_[field].kind));
    std::unique_ptr<RowStore> store;
    if (spareStore_ && spareStore_->sameLayout(integerColumns)) {
        store = std::move(spareStore_);
    } else {
        store = std::make_unique<RowStore>(std::move(integerColumns));
        // A reopen reads about as many rows as the last load did.
        store->reserve(lastLoadedRows_ + lastLoadedRows_ / 16);
    }
    spareStore_.reset();
    std::string sql = "SELECT " + selectList() + " FROM " + table_;
    if (master_) {
        detailKey_ = masterKey();
        if (!detailKey_.isNull()) {
            auto rows = connection_->query(
                sql + " WHERE " + detailField_ + " = ? ORDER BY " + detailField_ + ", " + kKeyColumn, {detailKey_});
            store->appendAll(*rows);
        }
    } else {
        auto rows = connection_->query(sql + " ORDER BY " + kKeyColumn);
        store->appendAll(*rows);
    }
    if (store_) {
        // The snapshot being replaced lends its memory to the next load.
        store_->clear();
        spareStore_ = std::move(store_);
    }
    store_ = std::move(store);
    storeSorted_ = true;
    lastLoadedRows_ = store_->rowCount();
}

void Dataset::close() {
    if (!active())
        return;
    state_ = DatasetState::Inactive;
    buffer_.clear();
    original_.clear();
    changed_.clear();
    if (store_) {
        store_->clear();
        spareStore_ = std::move(store_);
    }
    visible_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    notifyListeners(DatasetEvent::Closed);
}

void Dataset::refresh() {
    checkActive();
    finishEditing();
    Bookmark mark = bookmark();
    close();
    open();
    if (bookmarkValid(mark))
        gotoBookmark(mark);
}

// ---- Dataset: filter and master link -------------------------------------------------------------------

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
    if (store_->isDeleted(storeRow))
        return false;
    if (master_) {
        Value link = rowValue(storeRow, *findField(detailField_));
        if (link != detailKey_)
            return false;
    }
    return !filter_ || filter_->matches([&](int field) { return rowValue(storeRow, field); });
}

void Dataset::rebuildVisible() {
    visible_.clear();
    size_t rows = store_ ? store_->rowCount() : 0;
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
    showFromFirstRow();
}

void Dataset::showFromFirstRow() {
    rebuildVisible();
    current_ = visible_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = visible_.empty();
    notifyListeners(DatasetEvent::DataReset);
    notifyListeners(DatasetEvent::Scrolled);
}

Value Dataset::masterKey() const {
    const Dataset& master = master_->dataset();
    if (!master.active() || master.state_ == DatasetState::Insert || master.visible_.empty())
        return {};
    auto field = master.findField(masterField_);
    if (!field)
        return {};
    return master.currentValue(*field);
}

void Dataset::onMasterEvent(DatasetEvent event) {
    if (!active())
        return;
    bool wholesale = event == DatasetEvent::Opened || event == DatasetEvent::Closed || event == DatasetEvent::DataReset;
    if (!wholesale && (event == DatasetEvent::RowChanged || masterKey() == detailKey_))
        return;
    finishEditing();
    loadSnapshot();
    showFromFirstRow();
}

// ---- Dataset: reading values -------------------------------------------------------------------------

std::optional<size_t> Dataset::findStoreRowByKey(int64_t key) const {
    if (!store_)
        return std::nullopt;
    size_t column = storeColumnOfField_[keyField_];
    size_t rows = store_->rowCount();
    if (storeSorted_) {
        size_t low = 0, high = rows;
        while (low < high) {
            size_t mid = (low + high) / 2;
            if (store_->integerAt(mid, column) < key)
                low = mid + 1;
            else
                high = mid;
        }
        if (low < rows && store_->integerAt(low, column) == key && !store_->isDeleted(low))
            return low;
        return std::nullopt;
    }
    for (size_t row = 0; row < rows; ++row)
        if (store_->integerAt(row, column) == key && !store_->isDeleted(row))
            return row;
    return std::nullopt;
}

std::optional<int> Dataset::visibleIndexOfStoreRow(size_t storeRow) const {
    auto it = std::lower_bound(visible_.begin(), visible_.end(), static_cast<uint32_t>(storeRow));
    if (it == visible_.end() || *it != storeRow)
        return std::nullopt;
    return static_cast<int>(it - visible_.begin());
}

Value Dataset::lookupValue(const FieldDef& def, const Value& key) const {
    if (key.isNull() || !def.lookup.dataset)
        return {};
    return def.lookup.dataset->lookupByKey(def.lookup.matchField, key, def.lookup.resultField);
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
        auto row = findStoreRowByKey(key.asInteger());
        return row ? rowValue(*row, *result) : Value();
    }
    for (size_t row = 0; row < store_->rowCount(); ++row)
        if (!store_->isDeleted(row) && rowValue(row, *match) == key)
            return rowValue(row, *result);
    return {};
}

Value Dataset::rowValue(size_t storeRow, int fieldIndex) const {
    const FieldDef& def = fields_[fieldIndex];
    if (def.isLookup)
        return lookupValue(def, rowValue(storeRow, *findField(def.lookup.keyField)));
    return store_->valueAt(storeRow, storeColumnOfField_[fieldIndex]);
}

Value Dataset::bufferValue(int fieldIndex) const {
    const FieldDef& def = fields_[fieldIndex];
    if (def.isLookup)
        return lookupValue(def, buffer_[*findField(def.lookup.keyField)]);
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
    return static_cast<int>(visible_.size()) + (state_ == DatasetState::Insert ? 1 : 0);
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
    if (displayRow >= static_cast<int>(visible_.size()))
        return {};
    return rowValue(visible_[displayRow], fieldIndex);
}

std::vector<std::pair<Value, Value>> Dataset::lookupChoices(int fieldIndex) const {
    std::vector<std::pair<Value, Value>> choices;
    const FieldDef& def = fields_.at(fieldIndex);
    const Dataset* source = def.isLookup ? def.lookup.dataset : nullptr;
    if (!source || !source->active())
        return choices;
    auto match = source->findField(def.lookup.matchField);
    auto result = source->findField(def.lookup.resultField);
    if (!match || !result)
        return choices;
    choices.reserve(source->visible_.size());
    for (uint32_t row : source->visible_)
        choices.emplace_back(source->rowValue(row, *match), source->rowValue(row, *result));
    return choices;
}

// ---- Dataset: moving -----------------------------------------------------------------------------------

int Dataset::recordCount() const {
    checkActive();
    return static_cast<int>(visible_.size());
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
    bof_ = true;
    eof_ = visible_.empty();
}

void Dataset::last() {
    checkActive();
    finishEditing();
    setCurrent(static_cast<int>(visible_.size()) - 1);
    eof_ = true;
    bof_ = visible_.empty();
}

void Dataset::next() {
    checkActive();
    finishEditing();
    if (current_ + 1 < static_cast<int>(visible_.size())) {
        setCurrent(current_ + 1);
        bof_ = eof_ = false;
    } else {
        eof_ = true;
    }
}

void Dataset::prior() {
    checkActive();
    finishEditing();
    if (current_ > 0) {
        setCurrent(current_ - 1);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
}

void Dataset::moveBy(int distance) {
    checkActive();
    finishEditing();
    if (visible_.empty()) {
        bof_ = eof_ = true;
        return;
    }
    long target = static_cast<long>(current_) + distance;
    long lastRow = static_cast<long>(visible_.size()) - 1;
    bof_ = target < 0;
    eof_ = target > lastRow;
    setCurrent(static_cast<int>(std::clamp(target, 0L, lastRow)));
}

void Dataset::moveTo(int index) {
    checkActive();
    finishEditing();
    if (visible_.empty())
        return;
    setCurrent(std::clamp(index, 0, static_cast<int>(visible_.size()) - 1));
    bof_ = eof_ = false;
}

// ---- Dataset: editing ----------------------------------------------------------------------------------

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

void Dataset::append() {
    checkActive();
    finishEditing();
    startInsert(static_cast<int>(visible_.size()));
}

void Dataset::startInsert(int position) {
    buffer_.assign(fields_.size(), Value());
    original_ = buffer_;
    changed_.assign(fields_.size(), false);
    if (master_) {
        // A new detail row belongs to the master's current row.
        int link = *findField(detailField_);
        buffer_[link] = detailKey_;
        original_[link] = detailKey_;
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

void Dataset::setLookupValue(int fieldIndex, const Value& shown) {
    const FieldDef& def = fields_[fieldIndex];
    int keyIndex = *findField(def.lookup.keyField);
    if (shown.isNull() || (shown.isText() && shown.asText().empty()))
        return setFieldValue(keyIndex, Value());
    const Dataset* source = def.lookup.dataset;
    auto match = source && source->active() ? source->findField(def.lookup.matchField) : std::nullopt;
    auto result = source && source->active() ? source->findField(def.lookup.resultField) : std::nullopt;
    if (match && result) {
        for (uint32_t row : source->visible_) {
            Value candidate = source->rowValue(row, *result);
            bool equal = candidate == shown;
            if (!equal && candidate.isInteger() && shown.isText()) {
                auto number = parseInteger(shown.asText());
                equal = number && *number == candidate.asInteger();
            }
            if (equal)
                return setFieldValue(keyIndex, source->rowValue(row, *match));
        }
    }
    std::string text = shown.isText() ? shown.asText() : std::to_string(shown.asInteger());
    throw DatabaseError("'" + text + "' is not a valid value for field '" + def.name + "'.");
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

void Dataset::postEdit() {
    size_t row = currentStoreRow();
    std::vector<std::string> assignments, conditions;
    std::vector<Value> values, originals;
    std::vector<int> written;
    for (int field : fieldOfStoreColumn_) {
        if (buffer_[field] == original_[field])
            continue;
        written.push_back(field);
        assignments.push_back(fields_[field].name + " = ?");
        values.push_back(buffer_[field]);
        // The row is found by its key and the values it had when read, so another seat's change is not overwritten.
        if (original_[field].isNull()) {
            conditions.push_back(fields_[field].name + " IS NULL");
        } else {
            conditions.push_back(fields_[field].name + " = ?");
            originals.push_back(original_[field]);
        }
    }
    if (!written.empty()) {
        std::string sql = "UPDATE " + table_ + " SET " + joinNames(assignments, ", ") + " WHERE " + kKeyColumn + " = ?";
        for (const std::string& condition : conditions)
            sql += " AND " + condition;
        values.push_back(store_->valueAt(row, storeColumnOfField_[keyField_]));
        values.insert(values.end(), originals.begin(), originals.end());
        if (connection_->execute(sql, values) == 0)
            throw DatabaseError(
                "Row cannot be located for updating. Some values may have been changed since it was last read.");
        for (int field : written)
            store_->setValue(row, storeColumnOfField_[field], buffer_[field]);
    }
    state_ = DatasetState::Browse;
    buffer_.clear();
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

void Dataset::postInsert() {
    std::vector<std::string> names, marks;
    std::vector<Value> values;
    for (int field : fieldOfStoreColumn_) {
        if (fields_[field].kind == FieldKind::Counter || (!changed_[field] && buffer_[field].isNull()))
            continue;
        names.push_back(fields_[field].name);
        marks.push_back("?");
        values.push_back(buffer_[field]);
    }
    std::string sql = names.empty() ? "INSERT INTO " + table_ + " DEFAULT VALUES"
                                    : "INSERT INTO " + table_ + " (" + joinNames(names, ", ") + ") VALUES (" +
                                          joinNames(marks, ", ") + ")";
    connection_->execute(sql, values);
    int64_t key = connection_->lastInsertId();
    // Read the row back, so that the number and the column defaults the database gave show at once.
    auto rows = connection_->query("SELECT " + selectList() + " FROM " + table_ + " WHERE " + kKeyColumn + " = ?",
                                   {Value::integer(key)});
    if (!rows->next())
        throw DatabaseError(name_ + ": the new row (number " + std::to_string(key) + ") cannot be read back.");
    size_t keyColumn = storeColumnOfField_[keyField_];
    if (store_->rowCount() > 0 && store_->integerAt(store_->rowCount() - 1, keyColumn) >= key)
        storeSorted_ = false;
    size_t row = store_->appendCurrent(*rows);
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
    cancel();
    size_t row = currentStoreRow();
    connection_->execute("DELETE FROM " + table_ + " WHERE " + kKeyColumn + " = ?",
                         {store_->valueAt(row, storeColumnOfField_[keyField_])});
    store_->markDeleted(row);
    visible_.erase(visible_.begin() + current_);
    current_ = std::min(current_, static_cast<int>(visible_.size()) - 1);
    eof_ = visible_.empty();
    bof_ = visible_.empty();
    notifyListeners(DatasetEvent::DataReset);
    notifyListeners(DatasetEvent::Scrolled);
}

// ---- Dataset: bookmarks and locate ---------------------------------------------------------------------

Bookmark Dataset::bookmark() const {
    if (!active() || state_ == DatasetState::Insert || current_ < 0)
        return {};
    return {store_->integerAt(currentStoreRow(), storeColumnOfField_[keyField_])};
}

bool Dataset::bookmarkValid(const Bookmark& bookmark) const {
    if (!active() || !bookmark.key)
        return false;
    auto row = findStoreRowByKey(*bookmark.key);
    return row && visibleIndexOfStoreRow(*row).has_value();
}

void Dataset::gotoBookmark(const Bookmark& bookmark) {
    checkActive();
    finishEditing();
    auto row = bookmark.key ? findStoreRowByKey(*bookmark.key) : std::nullopt;
    auto index = row ? visibleIndexOfStoreRow(*row) : std::nullopt;
    if (!index)
        throw DatabaseError(name_ + ": Record not found");
    setCurrent(*index);
    bof_ = eof_ = false;
}

bool Dataset::locate(std::string_view fieldName, std::string_view text, LocateOptions options) {
    checkActive();
    int fieldIndex = fieldByName(fieldName).index();
    finishEditing();
    checkActive();
    const FieldDef& def = fields_[fieldIndex];
    std::optional<int> found;
    if (storedAsInteger(def.kind) || (def.isLookup && def.kind == FieldKind::Integer)) {
        std::optional<int64_t> wanted = parseInteger(text);
        bool flag = false;
        if (!wanted && def.kind == FieldKind::Boolean && textToBoolean(text, flag))
            wanted = flag ? 1 : 0;
        if (!wanted)
            return false;
        if (fieldIndex == keyField_) {
            auto row = findStoreRowByKey(*wanted);
            found = row ? visibleIndexOfStoreRow(*row) : std::nullopt;
        } else {
            for (size_t i = 0; i < visible_.size() && !found; ++i) {
                Value value = rowValue(visible_[i], fieldIndex);
                int64_t actual = value.isInteger() ? value.asInteger() : 0;
                if (def.kind == FieldKind::Boolean)
                    actual = actual != 0;
                if ((value.isInteger() || def.kind == FieldKind::Boolean) && actual == *wanted)
                    found = static_cast<int>(i);
            }
        }
    } else {
        std::string wantedDate = def.kind == FieldKind::DateTime ? normalizedDate(text) : std::string();
        std::string wanted = options.caseInsensitive ? foldCase(text) : std::string(text);
        for (size_t i = 0; i < visible_.size() && !found; ++i) {
            Value value = rowValue(visible_[i], fieldIndex);
            if (!value.isText())
                continue;
            if (!wantedDate.empty()) {
                if (normalizedDate(value.asText()) == wantedDate)
                    found = static_cast<int>(i);
                continue;
            }
            std::string actual = options.caseInsensitive ? foldCase(value.asText()) : value.asText();
            if (options.partialKey ? actual.starts_with(wanted) : actual == wanted)
                found = static_cast<int>(i);
        }
    }
    if (!found)
        return false;
    setCurrent(*found);
    bof_ = eof_ = false;
    return true;
}

// ---- Dataset: events -----------------------------------------------------------------------------------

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
