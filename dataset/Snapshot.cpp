// Loading a snapshot into reused memory and finding its rows by key.
#include "dataset/Snapshot.h"

#include "db/Connection.h"

namespace docreg {

void Snapshot::setLayout(std::vector<bool> integerColumns, size_t keyColumn) {
    integerColumns_ = std::move(integerColumns);
    keyColumn_ = keyColumn;
}

std::unique_ptr<RowStore> Snapshot::takeStore() {
    if (spare_ && spare_->sameLayout(integerColumns_))
        return std::move(spare_);
    spare_.reset();
    auto store = std::make_unique<RowStore>(integerColumns_);
    // A reopen reads about as many rows as the last load did.
    store->reserve(lastLoadedRows_ + lastLoadedRows_ / 16);
    return store;
}

void Snapshot::load(ResultSet* rows, std::unique_ptr<ChangePosition> position) {
    std::unique_ptr<RowStore> store = takeStore();
    if (rows) {
        try {
            store->appendAll(*rows);
        } catch (...) {
            store->clear();
            spare_ = std::move(store);
            throw;
        }
    }
    clear();
    store_ = std::move(store);
    sorted_ = true;
    lastLoadedRows_ = store_->rowCount();
    position_ = std::move(position);
}

void Snapshot::clear() {
    position_.reset();
    if (!store_)
        return;
    store_->clear();
    spare_ = std::move(store_);
}

bool Snapshot::patchable() const {
    return store_ && position_ && sorted_ && store_->sameLayout(integerColumns_);
}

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

void Snapshot::patch(const std::vector<int64_t>& keys, ResultSet& rows, SnapshotPatch& done) {
    bool haveRow = rows.next();
    for (int64_t key : keys) {
        while (haveRow && rows.integerAt(static_cast<int>(keyColumn_)) < key)
            haveRow = rows.next();
        bool read = haveRow && rows.integerAt(static_cast<int>(keyColumn_)) == key;
        size_t at = lowerBound(key);
        bool held = at < rowCount() && keyAt(at) == key;
        if (read) {
            if (held) {
                store_->replaceWithCurrent(at, rows);
                done.rewritten.push_back(at);
            } else {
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
    for (size_t row = 0; row < rows; ++row)
        if (keyAt(row) == key && !isDeleted(row))
            return row;
    return std::nullopt;
}

size_t Snapshot::append(const ResultSet& rows) {
    size_t count = store_->rowCount();
    size_t row = store_->appendCurrent(rows);
    if (count > 0 && keyAt(count - 1) >= keyAt(row))
        sorted_ = false;
    return row;
}

} // namespace docreg
