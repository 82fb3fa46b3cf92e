// Reading a dataset's table into its snapshot: whole, for a master row, in parts, and again for changed rows.
#include "dataset/TableReader.h"

#include "dataset/MasterLink.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"

#include <algorithm>

namespace docreg {

namespace {

/// Keys read back per statement.
constexpr size_t kKeysPerStatement = 500;
/// Reading back more than a quarter of a table row by row costs more than reading it whole.
constexpr size_t kWholeReadShare = 4;
/// Keys always worth reading back, however small the table.
constexpr size_t kFewKeys = 64;

void mergeKeys(std::vector<int64_t>& keys, const std::vector<int64_t>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

} // namespace

void TableReader::setPagedReading(std::vector<std::string> heldFields) {
    paged_ = true;
    heldFieldNames_ = std::move(heldFields);
}

void TableReader::chooseHeldColumns(bool linked, int detailField, const std::optional<FilterExpression>& filter) {
    std::vector<bool> held(fields_.dataFields().size(), !paged_ || linked);
    auto hold = [&](int field) {
        if (field >= 0 && fields_.column(field) >= 0)
            held[fields_.column(field)] = true;
    };
    hold(fields_.key());
    hold(detailField);
    for (const std::string& name : heldFieldNames_)
        if (auto field = fields_.find(name))
            hold(*field);
    if (filter)
        for (int field : filter->fieldIndexes())
            hold(fields_.lookup(field) ? fields_.lookup(field)->keyField() : field);
    std::vector<bool> integerColumns;
    std::vector<std::string> heldNames, pagedNames = {fields_.keyFieldName()};
    fieldOfHeldColumn_.clear();
    for (size_t column = 0; column < fields_.dataFields().size(); ++column) {
        int field = fields_.dataFields()[column];
        const FieldDef& def = fields_.def(field);
        integerColumns.push_back(storedAsInteger(def.kind));
        if (held[column]) {
            heldNames.push_back(def.name);
            fieldOfHeldColumn_.push_back(field);
        } else {
            pagedNames.push_back(def.name);
        }
    }
    rows_.setLayout(std::move(integerColumns), fields_.column(fields_.key()), std::move(held));
    heldStatements_ = StatementWriter(table_, std::move(heldNames), fields_.keyFieldName());
    pageStatements_ = StatementWriter(table_, std::move(pagedNames), fields_.keyFieldName());
    rows_.setPageReader([this](int64_t firstKey, int64_t lastKey) { return readPage(firstKey, lastKey); });
}

bool TableReader::holdsColumnsOf(const std::optional<FilterExpression>& filter) const {
    if (!filter)
        return true;
    for (int field : filter->fieldIndexes()) {
        int column = fields_.column(fields_.lookup(field) ? fields_.lookup(field)->keyField() : field);
        if (!rows_.holds(static_cast<size_t>(column)))
            return false;
    }
    return true;
}

std::unique_ptr<ResultSet> TableReader::readPage(int64_t firstKey, int64_t lastKey) {
    Statement select = pageStatements_.selectKeyRange(firstKey, lastKey);
    return connection_->query(select.sql, select.parameters);
}

void TableReader::load(const MasterLink* link) {
    // The key and the rows are taken together: when the read fails, both stay as they were.
    Value key;
    std::unique_ptr<ResultSet> rows;
    std::unique_ptr<ChangePosition> position;
    if (link)
        key = link->masterKey();
    if (!link || !key.isNull()) {
        // Taken before the read: a change committed in between is read again later, never missed.
        if (changeFeed_)
            position = changeFeed_->position();
        if (link) {
            Statement select = heldStatements_.selectLinked(link->detailField(), key);
            rows = connection_->query(select.sql, select.parameters);
        } else {
            Statement select = heldStatements_.selectAll();
            rows = connection_->stream(select.sql, select.parameters);
        }
    }
    // A detail's rows are few; a whole table may take long.
    bool wasReading = reading_;
    reading_ = true;
    ReadProgressScope progress(link ? nullptr : progress_, dataset_, rows_.rowCount());
    try {
        rows_.load(rows.get(), std::move(position), 0, progress.counter());
    } catch (const DatabaseError&) {
        reading_ = wasReading;
        if (rows)
            explainUnreadableValue(*rows);
        throw;
    }
    reading_ = wasReading;
    linkKey_ = std::move(key);
    loadedSelect_ = heldStatements_.selectAll().sql;
    deferredKeys_.clear();
    noteAllRead();
}

void TableReader::forgetLinkedRows() {
    rows_.clear();
    linkKey_ = Value();
    deferredKeys_.clear();
}

void TableReader::explainUnreadableValue(const ResultSet& rows) const {
    for (size_t column = 0; column < fieldOfHeldColumn_.size(); ++column) {
        const FieldDef& def = fields_.def(fieldOfHeldColumn_[column]);
        int index = static_cast<int>(column);
        if (!storedAsInteger(def.kind) || rows.isNull(index))
            continue;
        try {
            rows.integerAt(index);
        } catch (const DatabaseError&) {
            auto keyColumn = std::find(fieldOfHeldColumn_.begin(), fieldOfHeldColumn_.end(), fields_.key());
            throw DatabaseError(dataset_ + ": the column " + def.name + " of the table " + table_ + " holds '" +
                                std::string(rows.textAt(index)) + "' in the row whose " + fields_.keyFieldName() +
                                " is " +
                                std::string(rows.textAt(static_cast<int>(keyColumn - fieldOfHeldColumn_.begin()))) +
                                ", which is no " + std::string(fieldKindName(def.kind)) + " value.");
        }
    }
}

void TableReader::appendAll(ResultSet& rows, const std::function<void(size_t)>& progress) {
    try {
        rows_.insertAll(headRows(), rows, progress);
    } catch (const DatabaseError&) {
        explainUnreadableValue(rows);
        throw;
    }
}

bool TableReader::readFirstPage(bool linked, bool filtered) {
    // A filter must see every row to tell which pass; a detail's rows are few.
    if (!rows_.paged() || linked || filtered)
        return false;
    std::unique_ptr<ChangePosition> position = changeFeed_ ? changeFeed_->position() : nullptr;
    // A count the database keeps is read in no time; counting the rows reads a whole index.
    std::optional<int64_t> kept = rowCounts_ ? rowCounts_->rowCount(table_) : std::nullopt;
    Statement count = kept ? heldStatements_.selectLastKey() : heldStatements_.selectCountAndLastKey();
    auto counted = connection_->query(count.sql, count.parameters);
    size_t expected = 0;
    if (counted->next()) {
        lastKeyAtOpen_ = counted->integerAt(0);
        expected = static_cast<size_t>(std::max<int64_t>(kept ? *kept : counted->integerAt(1), 0));
    }
    Statement first = heldStatements_.selectFrom(std::nullopt, std::nullopt, static_cast<int64_t>(rows_.pageRows()));
    auto rows = connection_->query(first.sql, first.parameters);
    try {
        rows_.load(rows.get(), std::move(position), expected);
    } catch (const DatabaseError&) {
        explainUnreadableValue(*rows);
        throw;
    }
    linkKey_ = Value();
    loadedSelect_ = heldStatements_.selectAll().sql;
    deferredKeys_.clear();
    tail_ = 0;
    size_t read = rows_.rowCount();
    // A short first page is the whole table, whatever the count said a moment before.
    unread_ = read < rows_.pageRows() || expected <= read ? 0 : expected - read;
    if (unread_ > 0)
        lastReadKey_ = rows_.keyAt(read - 1);
    return true;
}

int64_t TableReader::unreadUpTo() const {
    return tail_ > 0 ? std::min(lastKeyAtOpen_, rows_.keyAt(headRows()) - 1) : lastKeyAtOpen_;
}

void TableReader::noteAppended(size_t got) {
    if (got > 0)
        lastReadKey_ = rows_.keyAt(headRows() - 1);
    // More rows than counted may follow (another desk added some): the count stays above zero until a short read.
    unread_ = std::max<size_t>(unread_ > got ? unread_ - got : 1, 1);
}

size_t TableReader::readMore(size_t rows) {
    size_t wanted = std::max<size_t>(rows, 1);
    Statement more = heldStatements_.selectFrom(lastReadKey_, unreadUpTo(), static_cast<int64_t>(wanted));
    auto read = connection_->query(more.sql, more.parameters);
    size_t before = rows_.rowCount();
    appendAll(*read);
    size_t got = rows_.rowCount() - before;
    noteAppended(got);
    if (got < wanted)
        noteAllRead();
    return got;
}

size_t TableReader::readLastPage() {
    if (unread_ == 0)
        return 0;
    size_t pageRows = rows_.pageRows();
    Statement last = heldStatements_.selectLastOf(lastReadKey_, unreadUpTo(), static_cast<int64_t>(pageRows));
    auto read = connection_->query(last.sql, last.parameters);
    size_t before = rows_.rowCount();
    size_t head = headRows();
    try {
        appendAll(*read);
    } catch (const DatabaseError&) {
        // Part of a page would leave rows missing between it and the tail.
        rows_.truncate(before);
        throw;
    }
    size_t got = rows_.rowCount() - before;
    // A short page, or one as long as what was left, is the rest: the rows are all read, in key order.
    if (got < pageRows || got >= unread_) {
        if (got > 0)
            lastReadKey_ = rows_.keyAt(head + got - 1);
        noteAllRead();
    } else {
        unread_ -= got;
        tail_ += got;
    }
    return got;
}

void TableReader::readRest() {
    // The rows are those the database held at the open: a row another desk adds meanwhile comes after them all
    // and shows at a reopen, as it would have after a whole read.
    Statement rest = heldStatements_.selectFrom(lastReadKey_, unreadUpTo());
    auto rows = connection_->stream(rest.sql, rest.parameters);
    size_t before = rows_.rowCount();
    ReadProgressScope progress(progress_, dataset_, unread_);
    try {
        appendAll(*rows, progress.counter());
    } catch (const DatabaseError&) {
        // The rows read before the failure stay; the rest is asked for again next time.
        noteAppended(rows_.rowCount() - before);
        throw;
    }
    noteAllRead();
}

size_t TableReader::appendInserted(int64_t key) {
    // Read the row back, so that the number and the column defaults the database gave show at once.
    Statement select = heldStatements_.selectByKey(key);
    auto rows = connection_->query(select.sql, select.parameters);
    if (!rows->next())
        throw DatabaseError(dataset_ + ": the new row (" + fields_.keyFieldName() + " " + std::to_string(key) +
                            ") cannot be read back.");
    size_t row = rows_.append(*rows);
    // Inserted while rows remain unread: it follows them, as every row added since the open.
    if (unread_ > 0)
        ++tail_;
    return row;
}

bool TableReader::keepForReopen() {
    // Rows read only in part are not kept: the next open reads its first page again, which costs next to nothing.
    bool keep = rows_.position() && unread_ == 0;
    if (!keep)
        rows_.clear();
    noteAllRead();
    return keep;
}

std::optional<TableChanges> TableReader::pendingChanges() {
    if (!changeFeed_ || !rows_.patchable() || loadedSelect_ != heldStatements_.selectAll().sql)
        return std::nullopt;
    std::optional<TableChanges> changes = changeFeed_->changesSince(*rows_.position(), table_);
    if (!changes)
        return std::nullopt;
    mergeKeys(changes->keys, deferredKeys_);
    if (changes->keys.size() > rows_.rowCount() / kWholeReadShare + kFewKeys)
        return std::nullopt;
    return changes;
}

SnapshotPatch TableReader::readChanged(const std::vector<int64_t>& keys, const MasterLink* link) {
    SnapshotPatch patch;
    for (size_t from = 0; from < keys.size(); from += kKeysPerStatement) {
        std::vector<int64_t> batch(keys.begin() + static_cast<std::ptrdiff_t>(from),
                                   keys.begin() +
                                       static_cast<std::ptrdiff_t>(std::min(keys.size(), from + kKeysPerStatement)));
        Statement select =
            link ? heldStatements_.selectKeys(batch, link->detailField(), linkKey_) : heldStatements_.selectKeys(batch);
        auto rows = connection_->query(select.sql, select.parameters);
        try {
            rows_.patch(batch, *rows, patch);
        } catch (const DatabaseError&) {
            explainUnreadableValue(*rows);
            throw;
        }
    }
    return patch;
}

} // namespace docreg
