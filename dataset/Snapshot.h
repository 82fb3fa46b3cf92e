// The rows a dataset read when it last opened, held column-wise and found by their key.
#pragma once

#include "dataset/RowStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace docreg {

class ResultSet;

/// Rows are in key order as read; a row appended later with a lower key only makes key searches linear. A
/// dropped snapshot lends its memory to the next load, so that the reopen after every save of a register of a
/// million documents allocates next to nothing.
class Snapshot {
public:
    /// How the rows' columns are stored (see RowStore) and which column holds the integer key. Applies from the
    /// next load.
    void setLayout(std::vector<bool> integerColumns, size_t keyColumn);
    /// Replaces the rows by every remaining row of `rows` (none when null). When reading fails, the rows held
    /// before stay.
    void load(ResultSet* rows);
    /// Drops the rows, keeping their memory for the next load.
    void clear();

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

    std::vector<bool> integerColumns_;
    size_t keyColumn_ = 0;
    std::unique_ptr<RowStore> store_;
    std::unique_ptr<RowStore> spare_; ///< a cleared store whose memory the next load reuses
    bool sorted_ = true;
    size_t lastLoadedRows_ = 0;
};

} // namespace docreg
