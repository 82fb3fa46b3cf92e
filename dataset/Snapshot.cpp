// Loading a snapshot into reused memory and finding its rows by key.
#include "dataset/Snapshot.h"

#include "db/Connection.h"

namespace docreg {

namespace {

/// Rows read between two reports of progress.
constexpr size_t kRowsPerReport = 4096;

/// Appends every remaining row, reporting the count now and then.
void appendRows(RowStore& store, ResultSet& rows, const std::function<void(size_t)>& progress) {
    size_t read = 0;
    while (rows.next()) {
        store.appendCurrent(rows);
        if (progress && ++read % kRowsPerReport == 0)
            progress(read);
    }
}

} // namespace

// Held and paged columns are numbered apart, each from 0. With held = {true, false, true},
// heldIndex_ becomes {0, -1, 1} and pagedIndex_ {-1, 0, -1}, so just one of the two gives a column
// its place.
void Snapshot::setLayout(std::vector<bool> integerColumns, size_t keyColumn, std::vector<bool> held) {
    if (held.empty())
        held.assign(integerColumns.size(), true);
    // keyAt() reads the key of any row from the store, so the key column is held whatever the
    // caller asked for.
    held[keyColumn] = true;
    // The same layout again (a reopen) keeps the pages read.
    std::vector<bool> heldNow(integerColumns_.size());
    for (size_t column = 0; column < heldNow.size(); ++column)
        heldNow[column] = heldIndex_[column] >= 0;
    if (integerColumns == integerColumns_ && keyColumn == keyColumn_ && held == heldNow)
        return;
    integerColumns_ = std::move(integerColumns);
    keyColumn_ = keyColumn;
    heldColumns_.clear();
    heldIndex_.assign(integerColumns_.size(), -1);
    pagedIndex_.assign(integerColumns_.size(), -1);
    std::vector<bool> pagedColumns;
    for (size_t column = 0; column < integerColumns_.size(); ++column) {
        if (held[column]) {
            heldIndex_[column] = static_cast<int>(heldColumns_.size());
            heldColumns_.push_back(integerColumns_[column]);
        } else {
            pagedIndex_[column] = static_cast<int>(pagedColumns.size());
            pagedColumns.push_back(integerColumns_[column]);
        }
    }
    heldKeyColumn_ = static_cast<size_t>(heldIndex_[keyColumn]);
    pages_.setLayout(std::move(pagedColumns));
}

// Hands over the spare store, leaving spare_ null, when its columns fit the layout. Otherwise the
// spare is freed before a new store is allocated. After a load of 1,600 rows the new one gets room
// for 1,700.
std::unique_ptr<RowStore> Snapshot::takeStore() {
    if (spare_ && spare_->sameLayout(heldColumns_))
        return std::move(spare_);
    spare_.reset();
    auto store = std::make_unique<RowStore>(heldColumns_);
    // A reopen reads about as many rows as the last load did.
    store->reserve(lastLoadedRows_ + lastLoadedRows_ / 16);
    return store;
}

void Snapshot::load(ResultSet* rows, std::unique_ptr<ChangePosition> position, size_t expectedRows,
                    const std::function<void(size_t)>& progress) {
    std::unique_ptr<RowStore> store = takeStore();
    if (expectedRows > 0)
        store->reserve(expectedRows);
    if (rows) {
        try {
            appendRows(*store, *rows, progress);
        } catch (...) {
            // store_ and position_ are still untouched here, so the old rows stay in use; the
            // half-filled store goes back to being the spare.
            store->clear();
            spare_ = std::move(store);
            throw;
        }
    }
    // The old rows may go only now that reading is done. clear() turns their store into the spare,
    // so two stores take turns from load to load.
    clear();
    store_ = std::move(store);
    sorted_ = true;
    noteAppended(0);
    lastLoadedRows_ = std::max(store_->rowCount(), expectedRows);
    position_ = std::move(position);
}

void Snapshot::insertAll(size_t at, ResultSet& rows, const std::function<void(size_t)>& progress) {
    size_t from = rowCount();
    // Appended, then moved in place at once: the rows they go before are few (see RowStore::moveRowsBefore).
    auto place = [&] {
        if (at < from)
            store_->moveRowsBefore(at, from);
        // When rows were moved, the check takes in one row more, the first of those moved down.
        // With 100 rows, at = 90 and 20 read, the new rows are 90 to 109 and the end is 111, so
        // row 110 is compared with row 109.
        noteAppended(at, at + rowCount() - from + (at < from ? 1 : 0));
    };
    try {
        appendRows(*store_, rows, progress);
    } catch (...) {
        // Without this the rows read before the failure would stay at the end, behind rows with
        // higher keys.
        place();
        throw;
    }
    place();
    lastLoadedRows_ = std::max(lastLoadedRows_, rowCount());
}

// Compares each row with the one before it, so row 0 is skipped and equal keys count as out of
// order. It can only turn sorted_ false; load() sets it true again.
void Snapshot::noteAppended(size_t from, std::optional<size_t> end) {
    size_t last = std::min(end.value_or(rowCount()), rowCount());
    for (size_t row = std::max<size_t>(from, 1); row < last && sorted_; ++row)
        sorted_ = keyAt(row - 1) < keyAt(row);
}

void Snapshot::clear() {
    position_.reset();
    pages_.clear();
    if (!store_)
        return;
    store_->clear();
    spare_ = std::move(store_);
}

bool Snapshot::patchable() const {
    // setLayout() may have run since the rows were loaded, so the store's own layout is compared
    // with the one set now.
    return store_ && position_ && sorted_ && store_->sameLayout(heldColumns_);
}

Value Snapshot::valueAt(size_t row, size_t column) const {
    if (int held = heldIndex_[column]; held >= 0)
        return store_->valueAt(row, static_cast<size_t>(held));
    return pages_.valueAt(row, static_cast<size_t>(pagedIndex_[column]), rowKeys());
}

PageCache::RowKeys Snapshot::rowKeys() const {
    // The function captures this, so the result must not outlive the snapshot.
    return {[this](size_t at) { return keyAt(at); }, rowCount()};
}

void Snapshot::readPageOf(size_t row) const {
    if (paged() && row < rowCount())
        pages_.readPageOf(row, rowKeys());
}

void Snapshot::setValue(size_t row, size_t column, const Value& value) {
    if (int held = heldIndex_[column]; held >= 0)
        store_->setValue(row, static_cast<size_t>(held), value);
    else
        pages_.setValue(row, keyAt(row), static_cast<size_t>(pagedIndex_[column]), value);
}

// With keys 2, 5, 9 and key 6, mid = 1 moves low to 2, then mid = 2 moves high to 2, and row 2 is
// returned. A key above them all gives rowCount(), so callers check the bound before reading the
// row.
size_t Snapshot::lowerBound(int64_t key) const {
    size_t low = 0, high = rowCount();
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (keyAt(mid) < key)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// Walks keys and rows side by side, both ascending. For keys 3, 5, 8 and rows 3, 8, key 5 has no
// row and is marked deleted if held. Keys must not repeat: the second time the row would be used
// up and the key taken for deleted.
void Snapshot::patch(const std::vector<int64_t>& keys, ResultSet& rows, SnapshotPatch& done) {
    bool haveRow = rows.next();
    int keyColumn = static_cast<int>(heldKeyColumn_);
    for (int64_t key : keys) {
        while (haveRow && rows.integerAt(keyColumn) < key)
            haveRow = rows.next();
        bool read = haveRow && rows.integerAt(keyColumn) == key;
        size_t at = lowerBound(key);
        bool held = at < rowCount() && keyAt(at) == key;
        if (read) {
            if (held) {
                store_->replaceWithCurrent(at, rows);
                // The rows read carry the held columns alone, so the paged values of this row are
                // not renewed here.
                pages_.forgetRow(at, key);
                done.rewritten.push_back(at);
            } else {
                // Inserting at the lower bound keeps the keys ascending. Later keys are higher and
                // go in further down, so the indexes already in done stay right.
                store_->insertCurrent(at, rows);
                done.added.push_back(at);
            }
            haveRow = rows.next();
        } else if (held && !isDeleted(at)) {
            store_->markDeleted(at);
            done.removed.push_back(at);
        }
    }
}

std::optional<size_t> Snapshot::findKey(int64_t key) const {
    size_t rows = rowCount();
    if (sorted_) {
        size_t low = lowerBound(key);
        if (low < rows && keyAt(low) == key && !isDeleted(low))
            return low;
        return std::nullopt;
    }
    // Out of order, the same key may stand in more than one row, so the scan passes over a deleted
    // match and goes on.
    for (size_t row = 0; row < rows; ++row)
        if (keyAt(row) == key && !isDeleted(row))
            return row;
    return std::nullopt;
}

size_t Snapshot::append(const ResultSet& rows) {
    size_t count = store_->rowCount();
    size_t row = store_->appendCurrent(rows);
    // Comparing with the former last row is enough, since the rows before it were checked when
    // they came in.
    if (count > 0 && keyAt(count - 1) >= keyAt(row))
        sorted_ = false;
    return row;
}

} // namespace docreg
