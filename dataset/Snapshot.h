// The rows a dataset read when it last opened, held column-wise and found by their key.
#pragma once

#include "dataset/ChangeFeed.h"
#include "dataset/PageCache.h"
#include "dataset/RowStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace docreg {

class ResultSet;

/// What bringing rows up to date did, by snapshot row after it, each list ascending.
struct SnapshotPatch {
    std::vector<size_t> added;     ///< rows new to the snapshot; every later row moved down by one for each
    std::vector<size_t> rewritten; ///< rows read again (a row deleted before is back)
    std::vector<size_t> removed;   ///< rows now marked deleted
    bool empty() const { return added.empty() && rewritten.empty() && removed.empty(); }
};

/// Rows are in key order as read; a row appended later with a lower key only makes key searches linear. A
/// dropped snapshot lends its memory to the next load, so that the reopen after every save of a register of a
/// million documents allocates next to nothing. With a change feed, the snapshot also knows where the database
/// stood when it was read, so that it can be brought up to date by reading only the rows changed since.
///
/// A paged snapshot holds only some columns for every row (the held columns: the key and what the dataset needs
/// of every row); the others are read a page of rows at a time as they are asked for (see PageCache). Every row
/// read into it (load, append, patch) carries the held columns alone, in column order.
class Snapshot {
public:
    /// How the rows' columns are stored (see RowStore), which column holds the integer key, and which columns are
    /// held for every row (all of them when `held` is empty). Applies from the next load.
    void setLayout(std::vector<bool> integerColumns, size_t keyColumn, std::vector<bool> held = {});
    /// Reads the columns not held, for the rows whose key lies between the two: the key first, then those columns.
    void setPageReader(PageCache::PageReader reader) { pages_.setReader(std::move(reader)); }
    void setPageRows(size_t rows) { pages_.setPageRows(rows); }
    size_t pageRows() const { return pages_.pageRows(); }
    bool paged() const { return heldColumns_.size() < integerColumns_.size(); }
    /// Whether `column` is held for every row.
    bool holds(size_t column) const { return heldIndex_[column] >= 0; }
    /// Reads the columns not held of the page of `row` now, unless they are held already.
    void readPageOf(size_t row) const;

    /// Replaces the rows by every remaining row of `rows` (none when null), read from the database as it stood at
    /// `position` (null without a change feed). When reading fails, the rows held before stay. `expectedRows`
    /// makes room for that many at once. `progress` hears the rows read so far, every few thousand.
    void load(ResultSet* rows, std::unique_ptr<ChangePosition> position = nullptr, size_t expectedRows = 0,
              const std::function<void(size_t)>& progress = {});
    /// Adds every remaining row of `rows` before row `at` (the rows from there on move down; at the end when `at` is
    /// rowCount()): their keys follow those of the rows before `at` and come before those of the rows after.
    /// `progress` as for load. When reading fails, the rows read before the failure stay.
    void insertAll(size_t at, ResultSet& rows, const std::function<void(size_t)>& progress = {});
    /// Drops the rows from `rows` on (a read that failed half way).
    void truncate(size_t rows) { store_->truncate(rows); }
    /// Drops the rows and the position, keeping their memory for the next load.
    void clear();

    /// Where the database stood when the rows were last brought up to date; null when unknown.
    const ChangePosition* position() const { return position_.get(); }
    void setPosition(std::unique_ptr<ChangePosition> position) { position_ = std::move(position); }
    /// Whether the rows are held in key order, with the layout set now and a position: what patch() needs.
    bool patchable() const;
    /// Brings the rows with `keys` (ascending, a batch of the keys changed since the position) to the database's
    /// `rows` of them (in key order, the same columns as loaded): a key read is rewritten or added in key order,
    /// a key not read is marked deleted. Adds what it did to `done`. Batches go in ascending key order.
    void patch(const std::vector<int64_t>& keys, ResultSet& rows, SnapshotPatch& done);

    size_t rowCount() const { return store_ ? store_->rowCount() : 0; }
    bool isDeleted(size_t row) const { return store_->isDeleted(row); }
    /// A column not held is read with its page when that is not held either (a DatabaseError when that fails).
    Value valueAt(size_t row, size_t column) const;
    int64_t keyAt(size_t row) const { return store_->integerAt(row, heldKeyColumn_); }
    /// Whether the keys ascend row by row, so that key searches halve.
    bool inKeyOrder() const { return sorted_; }
    /// The row with that key, unless it was deleted.
    std::optional<size_t> findKey(int64_t key) const;

    /// Appends the current row of `rows` (a row just inserted, read back); returns its index.
    size_t append(const ResultSet& rows);
    void setValue(size_t row, size_t column, const Value& value);
    void markDeleted(size_t row) { store_->markDeleted(row); }

private:
    /// The first row whose key is at least `key`, deleted rows included; for a snapshot in key order.
    size_t lowerBound(int64_t key) const;
    std::unique_ptr<RowStore> takeStore();
    /// Whether the keys still ascend over rows [from - 1, end) (the end of the rows when not given).
    void noteAppended(size_t from, std::optional<size_t> end = std::nullopt);
    PageCache::RowKeys rowKeys() const;

    std::vector<bool> integerColumns_;
    size_t keyColumn_ = 0;
    std::vector<bool> heldColumns_; ///< the integer flags of the held columns
    std::vector<int> heldIndex_;    ///< by column: its place among the held columns, or -1
    std::vector<int> pagedIndex_;   ///< by column: its place among the paged columns, or -1
    size_t heldKeyColumn_ = 0;
    mutable PageCache pages_;
    std::unique_ptr<RowStore> store_;
    std::unique_ptr<RowStore> spare_; ///< a cleared store whose memory the next load reuses
    bool sorted_ = true;
    size_t lastLoadedRows_ = 0;
    std::unique_ptr<ChangePosition> position_;
};

} // namespace docreg
