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

void Snapshot::load(ResultSet* rows) {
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
}

void Snapshot::clear() {
    if (!store_)
        return;
    store_->clear();
    spare_ = std::move(store_);
}

std::optional<size_t> Snapshot::findKey(int64_t key) const {
    size_t rows = rowCount();
    if (sorted_) {
        size_t low = 0, high = rows;
        while (low < high) {
            size_t mid = (low + high) / 2;
            if (keyAt(mid) < key)
                low = mid + 1;
            else
                high = mid;
        }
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
