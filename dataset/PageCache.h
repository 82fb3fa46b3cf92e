// The columns of a paged snapshot that are not held for every row: read a page of rows at a time, by key, as they
// are first asked for, and kept for the pages used last.
#pragma once

#include "dataset/RowStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace docreg {

class ResultSet;

/// Pages are runs of snapshot rows (rows 0..n-1 are page 0, and so on). A page remembers the key of each of its
/// rows; asked for a row whose key is no longer the one it read (rows came or went before it), it is read
/// again, so that a page never shows another row's values. A row the database no longer has reads as NULL
/// until the snapshot drops it.
class PageCache {
public:
    /// Reads the rows whose key lies between the two, in key order: the key first, then the paged columns.
    using PageReader = std::function<std::unique_ptr<ResultSet>(int64_t firstKey, int64_t lastKey)>;
    /// The key of a snapshot row, and how many rows the snapshot holds.
    struct RowKeys {
        std::function<int64_t(size_t row)> keyAt;
        size_t rowCount;
    };

    /// `integerColumns` of the paged columns, as RowStore takes them; drops every page.
    void setLayout(std::vector<bool> integerColumns);
    void setReader(PageReader reader) { reader_ = std::move(reader); }
    void setPageRows(size_t rows);
    size_t pageRows() const { return pageRows_; }

    /// The paged column `column` of snapshot row `row`, reading its page when it is not held.
    Value valueAt(size_t row, size_t column, const RowKeys& keys);
    /// Reads the page of `row` now, unless it is held.
    void readPageOf(size_t row, const RowKeys& keys) { page(row, keys); }
    /// Writes a value into a held page (a save of this desk's); a page not held reads it from the database.
    void setValue(size_t row, int64_t key, size_t column, const Value& value);
    /// Forgets what a held page has of `row`, whose values the database has changed: it is read again, alone,
    /// when next asked for.
    void forgetRow(size_t row, int64_t key);
    void clear();

    /// How many pages are kept; the one used longest ago goes first.
    static constexpr size_t kPagesKept = 64;
    static constexpr size_t kDefaultPageRows = 128;

private:
    struct Page {
        std::vector<int64_t> keys;        ///< of the snapshot rows the page covers, when read
        std::vector<int32_t> storedRows;  ///< by row of the page: its row in `values`, or kAbsent, or kStale
        std::unique_ptr<RowStore> values; ///< the key, then the paged columns
        uint64_t lastUse = 0;
    };

    static constexpr int32_t kAbsent = -1; ///< the database had no such row
    static constexpr int32_t kStale = -2;  ///< to be read again

    Page& page(size_t row, const RowKeys& keys);
    Page readPage(size_t number, const RowKeys& keys);
    /// Reads the page's rows whose keys lie between the two (those marked stale alone, when `staleOnly`).
    void fill(Page& page, int64_t firstKey, int64_t lastKey, bool staleOnly);
    /// The held page that covers `row` with `key` still in place, or null.
    Page* heldPage(size_t row, int64_t key);

    std::vector<bool> integerColumns_; ///< the key first
    PageReader reader_;
    size_t pageRows_ = kDefaultPageRows;
    std::unordered_map<size_t, Page> pages_;
    uint64_t uses_ = 0;
};

} // namespace docreg
