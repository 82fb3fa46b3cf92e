// The rows a dataset shows: the filter and master key they pass, rebuilding them and following a patch.
#include "dataset/VisibleRows.h"

#include <algorithm>

namespace docreg {

// Each name the parser meets is resolved to its field index and kind, and an unknown name comes
// back to it as nothing. The result is only returned, so a text that throws leaves the filter in
// force untouched.
std::optional<FilterExpression> VisibleRows::compile(const std::string& text) const {
    if (text.empty())
        return std::nullopt;
    return FilterExpression::parse(text, [this](std::string_view name) {
        auto index = fields_.find(name);
        return index ? std::optional<FilterExpression::FieldRef>({*index, fields_.def(*index).kind}) : std::nullopt;
    });
}

// The shown rows stay as they were until rebuild() or a patch tests them against the new filter.
void VisibleRows::setFilter(std::string text, std::optional<FilterExpression> filter) {
    filterText_ = std::move(text);
    filter_ = std::move(filter);
}

bool VisibleRows::filterReadsLookups() const {
    if (!filter_)
        return false;
    for (int field : filter_->fieldIndexes())
        if (fields_.lookup(field))
            return true;
    return false;
}

bool VisibleRows::passes(size_t storeRow) const {
    return passes(storeRow, [this, storeRow](int field) { return fields_.valueAt(reader_.rows(), storeRow, field); });
}

// `readRow` must read the same row as `storeRow`: the deletion and master key tests use the
// number, the filter only the reader.
bool VisibleRows::passes(size_t storeRow, const FilterExpression::RowReader& readRow) const {
    const Snapshot& rows = reader_.rows();
    if (rows.isDeleted(storeRow))
        return false;
    if (detailField_ >= 0 && fields_.valueAt(rows, storeRow, detailField_) != reader_.linkKey())
        return false;
    return !filter_ || filter_->matches(readRow);
}

void VisibleRows::rebuild() {
    rows_.clear();
    size_t rows = reader_.rows().rowCount();
    rows_.reserve(rows);
    // One reader of the row at hand for all the rows, rather than one made for each.
    size_t row = 0;
    // `row` is captured by reference, so the one reader follows the loop as it counts up. Rows are
    // taken in ascending order, which the binary searches over rows_ rely on.
    auto readRow = [this, &row](int field) { return fields_.valueAt(reader_.rows(), row, field); };
    FilterExpression::RowReader reader = readRow;
    for (; row < rows; ++row)
        if (passes(row, reader))
            rows_.push_back(static_cast<uint32_t>(row));
}

// The new rows are not put through passes(), so this suits only reads whose rows all show. With
// rows 0, 2, 5 shown, first 3 and end 5, row 5 becomes 7, rows 3 and 4 go in at index 2, and 0, 2,
// 3, 4, 7 show.
void VisibleRows::appendRead(size_t first, size_t end) {
    auto count = static_cast<uint32_t>(end - first);
    auto at = std::lower_bound(rows_.begin(), rows_.end(), static_cast<uint32_t>(first));
    for (auto moved = at; moved != rows_.end(); ++moved)
        *moved += count;
    int index = static_cast<int>(at - rows_.begin());
    std::vector<uint32_t> read(count);
    for (uint32_t i = 0; i < count; ++i)
        read[i] = static_cast<uint32_t>(first) + i;
    rows_.insert(rows_.begin() + index, read.begin(), read.end());
    if (current_ >= index)
        current_ += static_cast<int>(count);
}

// The row is shown even if the filter would reject it. It must come after every row shown, or
// rows_ loses its order.
void VisibleRows::appendCurrent(size_t storeRow) {
    rows_.push_back(static_cast<uint32_t>(storeRow));
    current_ = count() - 1;
}

// Needs a current row. Removing the last of three moves the current index from 2 to 1; removing
// the only one leaves -1.
void VisibleRows::removeCurrent() {
    rows_.erase(rows_.begin() + current_);
    current_ = std::min(current_, count() - 1);
}

std::optional<int> VisibleRows::indexOfStoreRow(size_t storeRow) const {
    auto it = std::lower_bound(rows_.begin(), rows_.end(), static_cast<uint32_t>(storeRow));
    if (it == rows_.end() || *it != storeRow)
        return std::nullopt;
    return static_cast<int>(it - rows_.begin());
}

std::optional<int> VisibleRows::indexOfKey(int64_t key) const {
    auto row = reader_.rows().findKey(key);
    return row ? indexOfStoreRow(*row) : std::nullopt;
}

std::vector<std::pair<int, int>> VisibleRows::withKeysBetween(int64_t first, int64_t last) const {
    std::vector<std::pair<int, int>> runs;
    const Snapshot& rows = reader_.rows();
    auto keyOf = [&](uint32_t row) { return rows.keyAt(row); };
    // Keys that rise with the snapshot rows rise along rows_ too, so two binary searches find the
    // single run. Keys 10, 20, 30, 40 asked for 15 to 30 give (1, 2).
    if (rows.inKeyOrder()) {
        auto from = std::partition_point(rows_.begin(), rows_.end(), [&](uint32_t row) { return keyOf(row) < first; });
        auto to = std::partition_point(from, rows_.end(), [&](uint32_t row) { return keyOf(row) <= last; });
        if (from != to)
            runs.emplace_back(static_cast<int>(from - rows_.begin()), static_cast<int>(to - from));
        return runs;
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
        int64_t key = keyOf(rows_[i]);
        if (key < first || key > last)
            continue;
        // A row directly after the last run extends it. Keys 10, 50, 20, 30 asked for 10 to 30
        // give (0, 1) and (2, 2).
        if (!runs.empty() && runs.back().first + runs.back().second == static_cast<int>(i))
            ++runs.back().second;
        else
            runs.emplace_back(static_cast<int>(i), 1);
    }
    return runs;
}

void VisibleRows::close(bool keep) {
    if (keep) {
        closedRows_ = std::move(rows_);
        closedFilterText_ = filterText_;
    }
    rows_.clear();
    current_ = -1;
}

std::optional<std::vector<int>> VisibleRows::reopen(const SnapshotPatch& patch) {
    rows_ = std::move(closedRows_);
    closedRows_.clear();
    std::vector<int> changed;
    bool inPlace = true;
    auto follow = [&](DatasetEvent event, int first, int) {
        if (event == DatasetEvent::RowsChanged)
            changed.push_back(first);
        else
            inPlace = false;
    };
    // Rows that changed nowhere else may pass or fail anew when the filter reads what other datasets hold.
    if (closedFilterText_ != filterText_ || filterReadsLookups() || !this->patch(patch, follow)) {
        rebuild();
        return std::nullopt;
    }
    if (!inPlace)
        return std::nullopt;
    return changed;
}

bool VisibleRows::patch(const SnapshotPatch& patch, const Announce& announce) {
    // Tested before anything is changed or announced, so false leaves rows_ as it was.
    if (patch.removed.size() + patch.rewritten.size() + patch.added.size() > kRowsFollowed)
        return false;
    if (!patch.added.empty()) {
        // The j-th added row went in before the rows that stood at (its index - j) and after.
        std::vector<size_t> insertedBefore;
        // Added rows 2 and 5 give 2 and 4 in the old numbering. Old shown rows 0, 2, 3, 4 then
        // become 0, 3, 4, 6, each moved by the number of entries not above it.
        for (size_t j = 0; j < patch.added.size(); ++j)
            insertedBefore.push_back(patch.added[j] - j);
        if (!rows_.empty() && insertedBefore.front() <= rows_.back())
            for (uint32_t& row : rows_)
                row += static_cast<uint32_t>(std::upper_bound(insertedBefore.begin(), insertedBefore.end(), row) -
                                             insertedBefore.begin());
    }
    // Listeners hear of the removal once while the row still shows and again when both rows_ and
    // the current index are settled.
    auto hide = [&](std::vector<uint32_t>::iterator at) {
        int index = static_cast<int>(at - rows_.begin());
        if (announce)
            announce(DatasetEvent::RowsAboutToBeRemoved, index, 1);
        rows_.erase(rows_.begin() + index);
        if (index < current_)
            --current_;
        if (announce)
            announce(DatasetEvent::RowsRemoved, index, 1);
    };
    // Looked up after the renumbering above, so these are row numbers of the patched snapshot.
    for (size_t row : patch.removed) {
        auto at = std::lower_bound(rows_.begin(), rows_.end(), static_cast<uint32_t>(row));
        if (at != rows_.end() && *at == row)
            hide(at);
    }
    std::vector<size_t> readRows;
    // Both lists must be ascending for the merge; the rows are then visited in order, and reopen()
    // collects its changed indexes in order.
    std::merge(patch.added.begin(), patch.added.end(), patch.rewritten.begin(), patch.rewritten.end(),
               std::back_inserter(readRows));
    for (size_t row : readRows) {
        auto at = std::lower_bound(rows_.begin(), rows_.end(), static_cast<uint32_t>(row));
        int index = static_cast<int>(at - rows_.begin());
        bool shown = at != rows_.end() && *at == row;
        bool passing = passes(row);
        if (passing && !shown) {
            if (announce)
                announce(DatasetEvent::RowsAboutToBeInserted, index, 1);
            rows_.insert(rows_.begin() + index, static_cast<uint32_t>(row));
            // A row inserted at the current index pushes the current row down as well: current 2
            // with an insert at 2 becomes 3.
            if (current_ >= 0 && index <= current_)
                ++current_;
            if (announce)
                announce(DatasetEvent::RowsInserted, index, 1);
        } else if (!passing && shown) {
            hide(at);
        } else if (passing && announce) {
            announce(DatasetEvent::RowsChanged, index, 1);
        }
    }
    return true;
}

} // namespace docreg
