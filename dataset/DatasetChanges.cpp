// Bringing a dataset up to date from its change feed: at a reopen, and in place while it is open.
#include "dataset/Dataset.h"

#include "dataset/MasterLink.h"
#include "db/DatabaseError.h"

#include <algorithm>

namespace docreg {

namespace {

/// Keys read back per statement.
constexpr size_t kKeysPerStatement = 500;
/// Reading back more than a quarter of a table row by row costs more than reading it whole.
constexpr size_t kWholeReadShare = 4;
/// Keys always worth reading back, however small the table.
constexpr size_t kFewKeys = 64;
/// Shown rows followed one by one; beyond, they are worked out afresh.
constexpr size_t kRowsFollowed = 256;

void mergeKeys(std::vector<int64_t>& keys, const std::vector<int64_t>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

} // namespace

bool Dataset::filterReadsLookups() const {
    if (!filter_)
        return false;
    for (int field : filter_->fieldIndexes())
        if (lookups_[field])
            return true;
    return false;
}

std::optional<TableChanges> Dataset::pendingChanges() {
    if (!changeFeed_ || !snapshot_.patchable() || loadedSelect_ != heldStatements_.selectAll().sql)
        return std::nullopt;
    std::optional<TableChanges> changes = changeFeed_->changesSince(*snapshot_.position(), table_);
    if (!changes)
        return std::nullopt;
    mergeKeys(changes->keys, deferredKeys_);
    if (changes->keys.size() > snapshot_.rowCount() / kWholeReadShare + kFewKeys)
        return std::nullopt;
    return changes;
}

SnapshotPatch Dataset::readChangedRows(const std::vector<int64_t>& keys) {
    SnapshotPatch patch;
    for (size_t from = 0; from < keys.size(); from += kKeysPerStatement) {
        std::vector<int64_t> batch(keys.begin() + static_cast<std::ptrdiff_t>(from),
                                   keys.begin() +
                                       static_cast<std::ptrdiff_t>(std::min(keys.size(), from + kKeysPerStatement)));
        Statement select = masterLink_ ? heldStatements_.selectKeys(batch, masterLink_->detailField(), detailKey_)
                                       : heldStatements_.selectKeys(batch);
        auto rows = connection_->query(select.sql, select.parameters);
        try {
            snapshot_.patch(batch, *rows, patch);
        } catch (const DatabaseError&) {
            explainUnreadableValue(*rows);
            throw;
        }
    }
    return patch;
}

bool Dataset::reopenFromChanges() {
    if (masterLink_ && (detailKey_.isNull() || masterLink_->masterKey() != detailKey_))
        return false;
    std::optional<TableChanges> changes = pendingChanges();
    if (!changes)
        return false;
    SnapshotPatch patch;
    if (!changes->keys.empty())
        patch = readChangedRows(changes->keys);
    snapshot_.setPosition(std::move(changes->position));
    deferredKeys_.clear();
    visible_ = std::move(closedVisible_);
    closedVisible_.clear();
    // Rows that changed nowhere else may pass or fail anew when the filter reads what other datasets hold.
    if (closedFilterText_ != filterText_ || filterReadsLookups() || !patchVisible(patch, false))
        rebuildVisible();
    return true;
}

bool Dataset::patchVisible(const SnapshotPatch& patch, bool announce) {
    if (patch.removed.size() + patch.rewritten.size() + patch.added.size() > kRowsFollowed)
        return false;
    if (!patch.added.empty()) {
        // The j-th added row went in before the rows that stood at (its index - j) and after.
        std::vector<size_t> insertedBefore;
        for (size_t j = 0; j < patch.added.size(); ++j)
            insertedBefore.push_back(patch.added[j] - j);
        if (!visible_.empty() && insertedBefore.front() <= visible_.back())
            for (uint32_t& row : visible_)
                row += static_cast<uint32_t>(std::upper_bound(insertedBefore.begin(), insertedBefore.end(), row) -
                                             insertedBefore.begin());
    }
    // The current row moves with the rows that come and go before it; when it goes, the next takes its place.
    auto hide = [&](std::vector<uint32_t>::iterator at) {
        int index = static_cast<int>(at - visible_.begin());
        if (announce)
            announceRows(DatasetEvent::RowsAboutToBeRemoved, index, 1);
        visible_.erase(visible_.begin() + index);
        if (index < current_)
            --current_;
        if (announce)
            announceRows(DatasetEvent::RowsRemoved, index, 1);
    };
    for (size_t row : patch.removed) {
        auto at = std::lower_bound(visible_.begin(), visible_.end(), static_cast<uint32_t>(row));
        if (at != visible_.end() && *at == row)
            hide(at);
    }
    std::vector<size_t> readRows;
    std::merge(patch.added.begin(), patch.added.end(), patch.rewritten.begin(), patch.rewritten.end(),
               std::back_inserter(readRows));
    for (size_t row : readRows) {
        auto at = std::lower_bound(visible_.begin(), visible_.end(), static_cast<uint32_t>(row));
        int index = static_cast<int>(at - visible_.begin());
        bool shown = at != visible_.end() && *at == row;
        bool passes = passesFilter(row);
        if (passes && !shown) {
            if (announce)
                announceRows(DatasetEvent::RowsAboutToBeInserted, index, 1);
            visible_.insert(visible_.begin() + index, static_cast<uint32_t>(row));
            if (current_ >= 0 && index <= current_)
                ++current_;
            if (announce)
                announceRows(DatasetEvent::RowsInserted, index, 1);
        } else if (!passes && shown) {
            hide(at);
        } else if (passes && announce) {
            announceRows(DatasetEvent::RowsChanged, index, 1);
        }
    }
    return true;
}

MergeOutcome Dataset::mergeChanges() {
    checkActive();
    // Rows read without an account of changes (no change log, or a detail without a master row) wait for the
    // next whole read.
    if (!changeFeed_ || !snapshot_.position())
        return MergeOutcome::Unchanged;
    if (state_ == DatasetState::Insert || reading_)
        return MergeOutcome::Deferred;
    std::optional<int64_t> currentKey;
    if (current_ >= 0)
        currentKey = snapshot_.keyAt(currentStoreRow());
    int currentIndex = current_;
    std::optional<TableChanges> changes = pendingChanges();
    if (!changes) {
        // The row being edited would be read anew under its editor, or be gone.
        if (state_ == DatasetState::Edit)
            return MergeOutcome::Deferred;
        loadSnapshot();
        rebuildVisible();
        notifyListeners(DatasetEvent::DataReset);
        restoreCurrent(currentKey, currentIndex);
        return MergeOutcome::Changed;
    }
    // Shown rows worked out afresh would take the editor away with them: that waits for the edit's end.
    if (state_ == DatasetState::Edit && (changes->keys.size() > kRowsFollowed || filterReadsLookups()))
        return MergeOutcome::Deferred;
    deferredKeys_.clear();
    // A change among the rows not read yet, or after them, is merged as a whole read would: with them read.
    if (unreadRows_ > 0 && !changes->keys.empty() && changes->keys.back() > lastReadKey_)
        readAllRows();
    if (state_ == DatasetState::Edit && currentKey) {
        auto edited = std::lower_bound(changes->keys.begin(), changes->keys.end(), *currentKey);
        if (edited != changes->keys.end() && *edited == *currentKey) {
            changes->keys.erase(edited);
            deferredKeys_.push_back(*currentKey);
        }
    }
    SnapshotPatch patch;
    if (!changes->keys.empty())
        patch = readChangedRows(changes->keys);
    snapshot_.setPosition(std::move(changes->position));
    if (patch.empty())
        return MergeOutcome::Unchanged;
    if (filterReadsLookups() || !patchVisible(patch, true)) {
        rebuildVisible();
        notifyListeners(DatasetEvent::DataReset);
    }
    restoreCurrent(currentKey, currentIndex);
    return MergeOutcome::Changed;
}

void Dataset::restoreCurrent(std::optional<int64_t> key, int index) {
    std::optional<int> found = key ? visibleIndexOfKey(*key) : std::nullopt;
    int target = found ? *found : std::min(std::max(index, 0), static_cast<int>(visible_.size()) - 1);
    // The same row at another index is no move: the rows announced before it took it there.
    bool moved = !found;
    current_ = target;
    if (moved)
        notifyListeners(DatasetEvent::Scrolled);
}

void Dataset::announceValuesChanged() {
    if (active() && displayRowCount() > 0)
        announceRows(DatasetEvent::RowsChanged, 0, displayRowCount());
}

void Dataset::announceRows(DatasetEvent event, int first, int count) {
    eventRows_ = {first, count};
    notifyListeners(event);
}

} // namespace docreg
