// The rows a dataset read when it last opened, held column-wise and found by their key.
#pragma once

#include "dataset/ChangeFeed.h"
#include "dataset/RowStore.h"

#include <cstdint>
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
class Snapshot {
public:
    /// How the rows' columns are stored (see RowStore) and which column holds the integer key. Applies from the
    /// next load.
    void setLayout(std::vector<bool> integerColumns, size_t keyColumn);
    /// Replaces the rows by every remaining row of `rows` (none when null), read from the database as it stood at
    /// `position` (null without a change feed). When reading fails, the rows held before stay.
    void load(ResultSet* rows, std::unique_ptr<ChangePosition> position = nullptr);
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
    Value valueAt(size_t row, size_t column) const { return store_->valueAt(row, column); }
    int64_t keyAt(size_t row) const { return store_->integerAt(row, keyColumn_); }
    /// The row with that key, unless it was deleted.
    std::optional<size_t> findKey(int64_t key) const;

    /// Appends the current row of `rows` (a row just inserted, read back); returns its index.
    size_t append(const ResultSet& rows);
    void setValue(size_t row, size_t column, const Value& value) { store_->setValue(row, column, value); }
    void markDeleted(size_t row) { store_->markDeleted(row); }

private:
    std::unique_ptr<RowStore> takeStore();
    /// The first row whose key is at least `key`, deleted rows included.
    size_t lowerBound(int64_t key) const;

    std::vector<bool> integerColumns_;
    size_t keyColumn_ = 0;
    std::unique_ptr<RowStore> store_;
    std::unique_ptr<RowStore> spare_; ///< a cleared store whose memory the next load reuses
    bool sorted_ = true;
    size_t lastLoadedRows_ = 0;
    std::unique_ptr<ChangePosition> position_;
};

} // namespace docreg
