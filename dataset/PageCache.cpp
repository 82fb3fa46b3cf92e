// Reading pages of rows by key range and keeping the ones used last.
#include "dataset/PageCache.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"

#include <algorithm>

namespace docreg {

// Serves the paged columns from at most kPagesKept pages, each read through reader_ by key range.
// valueAt goes through page, which uses a held page only while the row's key is still in its slot;
// otherwise readPage reads it whole. In a page, storedRows leads from a slot to its row in values
// or holds a negative mark: kAbsent reads as NULL, and kStale makes valueAt read that row again.
// The reader must be set before the first read.
void PageCache::setLayout(std::vector<bool> integerColumns) {
    // Column 0 of a page's store is the key, which is why valueAt and setValue use column + 1.
    integerColumns_ = {true};
    integerColumns_.insert(integerColumns_.end(), integerColumns.begin(), integerColumns.end());
    clear();
}

void PageCache::setPageRows(size_t rows) {
    // Row numbers are divided by this, so it must not be zero. Pages held under another size would
    // cover other rows and are dropped.
    pageRows_ = std::max<size_t>(rows, 1);
    clear();
}

void PageCache::clear() {
    pages_.clear();
}

PageCache::Page* PageCache::heldPage(size_t row, int64_t key) {
    auto it = pages_.find(row / pageRows_);
    if (it == pages_.end())
        return nullptr;
    Page& held = it->second;
    size_t slot = row % pageRows_;
    // The slot can lie past the end of a page that was the snapshot's last, and short, when read.
    if (slot >= held.keys.size() || held.keys[slot] != key)
        return nullptr;
    return &held;
}

void PageCache::fill(Page& page, int64_t firstKey, int64_t lastKey, bool staleOnly) {
    if (!reader_)
        throw DatabaseError("Internal error: a paged column is read without a page reader.");
    // Rows are matched by key in key order; a row the database has beyond the snapshot's is not the page's.
    std::vector<size_t> byKey;
    for (size_t slot = 0; slot < page.keys.size(); ++slot)
        if (page.keys[slot] >= firstKey && page.keys[slot] <= lastKey &&
            (!staleOnly || page.storedRows[slot] == kStale))
            byKey.push_back(slot);
    std::sort(byKey.begin(), byKey.end(), [&](size_t a, size_t b) { return page.keys[a] < page.keys[b]; });
    // Marked absent first, so that a key the reader does not return reads as NULL.
    for (size_t slot : byKey)
        page.storedRows[slot] = kAbsent;
    auto rows = reader_(firstKey, lastKey);
    size_t next = 0;
    // Merges two ascending lists: page keys 3, 5, 9 against database rows 3, 4, 9 store 3 and 9,
    // pass over 4 and leave 5 absent.
    while (next < byKey.size() && rows->next()) {
        int64_t key = rows->integerAt(0);
        while (next < byKey.size() && page.keys[byKey[next]] < key)
            ++next;
        if (next < byKey.size() && page.keys[byKey[next]] == key)
            page.storedRows[byKey[next++]] = static_cast<int32_t>(page.values->appendCurrent(*rows));
    }
}

PageCache::Page PageCache::readPage(size_t number, const RowKeys& keys) {
    size_t first = number * pageRows_;
    size_t end = std::min(first + pageRows_, keys.rowCount);
    Page read;
    read.values = std::make_unique<RowStore>(integerColumns_);
    for (size_t row = first; row < end; ++row)
        read.keys.push_back(keys.keyAt(row));
    read.storedRows.assign(read.keys.size(), kAbsent);
    // A page that spans rows not read yet (before a dataset's last rows) is read in runs around them, so that the
    // database does not step through them all.
    std::vector<int64_t> sorted = read.keys;
    std::sort(sorted.begin(), sorted.end());
    for (size_t from = 0; from < sorted.size();) {
        size_t to = from + 1;
        // With 128 rows to a page, keys 1, 2, 3, 900000 and 900001 are read as 1 to 3 and 900000
        // to 900001.
        while (to < sorted.size() && sorted[to] - sorted[to - 1] <= static_cast<int64_t>(pageRows_))
            ++to;
        fill(read, sorted[from], sorted[to - 1], false);
        from = to;
    }
    return read;
}

PageCache::Page& PageCache::page(size_t row, const RowKeys& keys) {
    int64_t key = keys.keyAt(row);
    Page* held = heldPage(row, key);
    if (!held) {
        size_t number = row / pageRows_;
        // Read before any page is dropped, so a read that throws leaves the held pages as they
        // were.
        Page read = readPage(number, keys);
        // A page whose keys have moved may still be held under this number, and emplace would not
        // replace it.
        pages_.erase(number);
        if (pages_.size() >= kPagesKept) {
            auto oldest = std::min_element(pages_.begin(), pages_.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            });
            pages_.erase(oldest);
        }
        held = &pages_.emplace(number, std::move(read)).first->second;
    }
    held->lastUse = ++uses_;
    return *held;
}

Value PageCache::valueAt(size_t row, size_t column, const RowKeys& keys) {
    Page& held = page(row, keys);
    size_t slot = row % pageRows_;
    if (held.storedRows[slot] == kStale)
        fill(held, held.keys[slot], held.keys[slot], true);
    int32_t stored = held.storedRows[slot];
    if (stored < 0)
        return {};
    return held.values->valueAt(static_cast<size_t>(stored), column + 1);
}

void PageCache::setValue(size_t row, int64_t key, size_t column, const Value& value) {
    Page* held = heldPage(row, key);
    if (!held)
        return;
    // An absent or stale slot has no stored row to write to; marked stale, it gets the value from
    // the database when next asked for.
    int32_t stored = held->storedRows[row % pageRows_];
    if (stored >= 0)
        held->values->setValue(static_cast<size_t>(stored), column + 1, value);
    else
        held->storedRows[row % pageRows_] = kStale;
}

void PageCache::forgetRow(size_t row, int64_t key) {
    if (Page* held = heldPage(row, key))
        held->storedRows[row % pageRows_] = kStale;
}

} // namespace docreg
