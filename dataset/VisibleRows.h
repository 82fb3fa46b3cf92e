// The rows a dataset shows: those of its snapshot that pass its filter and belong to its master row, in snapshot
// order, with the current one; rebuilt wholesale or patched row by row.
#pragma once

#include "dataset/DatasetEvent.h"
#include "dataset/DatasetFields.h"
#include "dataset/FilterExpression.h"
#include "dataset/Snapshot.h"
#include "dataset/TableReader.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace docreg {

/// Indexes are of the shown rows (0-based); a shown row is a snapshot row. Only rows read are shown: the dataset
/// appends those it reads later.
class VisibleRows {
public:
    /// Hears a patch's rows as they come, go and change: the event and the shown rows it concerns.
    using Announce = std::function<void(DatasetEvent event, int first, int count)>;
    /// Changed rows followed one by one; beyond, the shown rows are worked out afresh.
    static constexpr size_t kRowsFollowed = 256;

    /// `fields` and `reader` are the dataset's, which must outlive this.
    VisibleRows(const DatasetFields& fields, const TableReader& reader) : fields_(fields), reader_(reader) {}

    // The filter.
    const std::string& filterText() const { return filterText_; }
    const std::optional<FilterExpression>& filter() const { return filter_; }
    /// `text` compiled against the fields; nothing for an empty text, a DatabaseError for a malformed one.
    std::optional<FilterExpression> compile(const std::string& text) const;
    /// The text, compiled at the next open (compileFilter).
    void setFilterText(std::string text) { filterText_ = std::move(text); }
    void compileFilter() { filter_ = compile(filterText_); }
    /// A text and what it compiled to, from now on.
    void setFilter(std::string text, std::optional<FilterExpression> filter);
    /// Whether the filter reads lookups, whose rows change with other datasets.
    bool filterReadsLookups() const;

    /// The field that holds the master key, or -1 without a master link: a row shows only while it holds the key
    /// the rows were read for.
    void setDetailField(int field) { detailField_ = field; }
    int detailField() const { return detailField_; }

    // The rows.
    int count() const { return static_cast<int>(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    size_t storeRow(int index) const { return rows_[index]; }
    /// As storeRow, checked: std::out_of_range for an index of no shown row.
    size_t storeRowAt(int index) const { return rows_.at(index); }
    /// The current row's index, or -1 when there is none.
    int current() const { return current_; }
    void setCurrent(int index) { current_ = index; }
    size_t currentStoreRow() const { return rows_[current_]; }
    /// Whether the snapshot row passes the filter and belongs to the master row.
    bool passes(size_t storeRow) const;
    /// Every passing row of the snapshot, the current row left as it is.
    void rebuild();
    /// Shows the snapshot rows from `first` up to `end`: rows read later, with keys after all others but the
    /// snapshot's tail rows (see TableReader::tailRows), which moved down to make room for them.
    void appendRead(size_t first, size_t end);
    /// How many shown rows come before snapshot row `storeRow`.
    int countBefore(size_t storeRow) const {
        return static_cast<int>(std::lower_bound(rows_.begin(), rows_.end(), storeRow) - rows_.begin());
    }
    /// Shows a new snapshot row last and makes it current.
    void appendCurrent(size_t storeRow);
    /// Hides the current row; the one after it becomes current, or the last.
    void removeCurrent();
    std::optional<int> indexOfStoreRow(size_t storeRow) const;
    /// The shown row with that key, among the rows read.
    std::optional<int> indexOfKey(int64_t key) const;
    /// The shown rows whose keys lie between `first` and `last` (both included), as runs of (first shown row,
    /// count), in shown order; among the rows read.
    std::vector<std::pair<int, int>> withKeysBetween(int64_t first, int64_t last) const;

    // Closing and patching.
    /// At a close: no row shows; `keep` keeps them, and the filter they passed, for a reopen that patches them.
    void close(bool keep);
    /// At a reopen that patched the rows kept since the close: the rows shown then, following `patch`, or worked
    /// out afresh when the filter changed since or `patch` is too large to follow. Returns the shown rows whose
    /// values changed, in order, when the same rows show in the same places; nothing when rows came or went.
    std::optional<std::vector<int>> reopen(const SnapshotPatch& patch);
    /// Follows `patch` row by row, telling `announce` (when set) of each row; false when the patch is too large
    /// to follow row by row (the rows are then left for rebuild). The current row moves with the rows that come
    /// and go before it; when it goes, the next takes its place.
    bool patch(const SnapshotPatch& patch, const Announce& announce);

private:
    /// As passes(storeRow), the filter reading the row through `readRow`.
    bool passes(size_t storeRow, const FilterExpression::RowReader& readRow) const;

    const DatasetFields& fields_;
    const TableReader& reader_;
    std::string filterText_;
    std::optional<FilterExpression> filter_;
    int detailField_ = -1;
    std::vector<uint32_t> rows_; ///< snapshot rows shown, in snapshot order
    int current_ = -1;
    std::vector<uint32_t> closedRows_; ///< the rows shown as the dataset closed, for a reopen that patches
    std::string closedFilterText_;     ///< the filter they were shown under
};

} // namespace docreg
