// What a dataset reads of its table: the snapshot of its rows, read whole, for a master row, or in parts (the
// first page at the open, the rest later, the fields not held a page at a time), and the rows the change feed
// names as changed since.
#pragma once

#include "dataset/ChangeFeed.h"
#include "dataset/DatasetFields.h"
#include "dataset/FilterExpression.h"
#include "dataset/ReadProgress.h"
#include "dataset/RowCountSource.h"
#include "dataset/Snapshot.h"
#include "dataset/StatementWriter.h"
#include "db/Value.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace docreg {

class Connection;
class MasterLink;
class ResultSet;

/// Every read that fails leaves the rows as they were (a read of the rest: with the rows read before the failure
/// appended), and throws a DatabaseError; a value that is not of its column's kind is named with its row's key.
class TableReader {
public:
    /// `dataset` names the reads in messages and progress; `fields` are the dataset's, which must outlive this.
    TableReader(const std::string& dataset, const DatasetFields& fields) : dataset_(dataset), fields_(fields) {}

    void setConnection(Connection* connection) { connection_ = connection; }
    Connection* connection() const { return connection_; }
    void setTable(std::string table) { table_ = std::move(table); }
    const std::string& table() const { return table_; }
    /// Holds only the key, `heldFields` and what a filter reads for every row (see Dataset::setPagedReading).
    void setPagedReading(std::vector<std::string> heldFields);
    void setPageRows(size_t rows) { rows_.setPageRows(rows); }
    void setRowCountSource(RowCountSource* source) { rowCounts_ = source; }
    void setReadProgress(ReadProgress* progress) { progress_ = progress; }
    void setChangeFeed(ChangeFeed* feed) { changeFeed_ = feed; }
    ChangeFeed* changeFeed() const { return changeFeed_; }

    const Snapshot& rows() const { return rows_; }
    Snapshot& rows() { return rows_; }
    /// The master key the rows were read for; NULL for rows not read for a master row.
    const Value& linkKey() const { return linkKey_; }

    /// Chooses the columns held for every row: all unless reading in parts (or `linked` to a master), else the
    /// key, the detail field (-1: none), the held fields and every column `filter` reads.
    void chooseHeldColumns(bool linked, int detailField, const std::optional<FilterExpression>& filter);
    /// Whether every column `filter` reads is held for every row.
    bool holdsColumnsOf(const std::optional<FilterExpression>& filter) const;

    /// Reads the rows whole: those of the master's current row through `link`, or all when null.
    void load(const MasterLink* link);
    /// Drops the rows read for a master row, after the read for another failed: they are not the rows of the row now
    /// current. The next move of the master reads again.
    void forgetLinkedRows();
    /// At an open: the row count and the first page alone; false when the rows must be read whole (rows not held
    /// in part, a master link or a filter).
    bool readFirstPage(bool linked, bool filtered);
    /// Rows counted at the open and not read yet.
    size_t unreadRows() const { return unread_; }
    /// The key the rows not read yet follow.
    int64_t lastReadKey() const { return lastReadKey_; }
    /// No row this reader holds or counted at its open has a higher key; rows above it are newer.
    int64_t highestKnownKey() const { return std::max(lastReadKey_, lastKeyAtOpen_); }
    /// Rows read beyond those not read yet: the last page (see readLastPage) and the rows inserted meanwhile, the
    /// last rows of the snapshot. The rows not read yet go in before them as they are read; none once all are.
    size_t tailRows() const { return tail_; }
    /// The snapshot rows before those not read yet.
    size_t headRows() const { return rows_.rowCount() - tail_; }
    /// Adds up to `rows` more of the rows not read yet after the head rows; returns how many. A short read ends
    /// them.
    size_t readMore(size_t rows);
    /// Adds every row not read yet after the head rows, as the database held them at the open.
    void readRest();
    /// Reads the last page of the rows not read yet, backwards by key from where they end, as tail rows (all of
    /// them, as head rows, when no more than a page remains); returns how many it read. A read that fails adds
    /// none.
    size_t readLastPage();
    /// A read of many rows is under way: what its progress lets run meanwhile (a repaint, a timer) finds the rows
    /// as they were before it, and starts no read of its own.
    bool reading() const { return reading_; }
    /// Marks a read of many rows as under way for its duration.
    class ReadingScope {
    public:
        explicit ReadingScope(TableReader& reader) : reader_(reader) { reader_.reading_ = true; }
        ~ReadingScope() { reader_.reading_ = false; }
        ReadingScope(const ReadingScope&) = delete;
        ReadingScope& operator=(const ReadingScope&) = delete;

    private:
        TableReader& reader_;
    };
    /// Reads back the row just inserted with `key` and appends it; returns its snapshot row.
    size_t appendInserted(int64_t key);
    /// At a close: whether the rows are kept for a reopen that reads only the rows changed meanwhile; rows without
    /// a position, or read only in part, are dropped.
    bool keepForReopen();
    /// Drops the rows (their fields changed).
    void clear() {
        rows_.clear();
        tail_ = 0;
    }

    /// The changed keys since the rows' position, with those deferred before; nothing when the rows must be read
    /// whole (no feed, no position, another layout, or too many changes to read row by row).
    std::optional<TableChanges> pendingChanges();
    /// Reads the rows of `keys` again into the snapshot (only those of the master row the rows were read for,
    /// through `link`).
    SnapshotPatch readChanged(const std::vector<int64_t>& keys, const MasterLink* link);
    void setPosition(std::unique_ptr<ChangePosition> position) { rows_.setPosition(std::move(position)); }
    /// A changed key left for later (the row was being edited).
    void defer(int64_t key) { deferredKeys_.push_back(key); }
    bool hasDeferred() const { return !deferredKeys_.empty(); }
    void clearDeferred() { deferredKeys_.clear(); }

private:
    std::unique_ptr<ResultSet> readPage(int64_t firstKey, int64_t lastKey);
    /// After a failed read: the error naming the column, and the row by its key, whose value is not of its kind.
    /// The rows' columns are the held ones.
    void explainUnreadableValue(const ResultSet& rows) const;
    /// Appends the rest of `rows`, explaining a value that cannot be read.
    void appendAll(ResultSet& rows, const std::function<void(size_t)>& progress = {});
    /// After `got` rows were added by a read that may go on: where the rows not read yet follow now.
    void noteAppended(size_t got);
    /// The highest key the rows not read yet may have: where they ended at the open, or below the tail rows.
    int64_t unreadUpTo() const;
    /// Once the rows not read yet are all read, the tail rows are head rows again.
    void noteAllRead() {
        unread_ = 0;
        tail_ = 0;
    }

    const std::string& dataset_;
    const DatasetFields& fields_;
    Connection* connection_ = nullptr;
    std::string table_;
    bool paged_ = false;
    std::vector<std::string> heldFieldNames_;
    RowCountSource* rowCounts_ = nullptr;
    ReadProgress* progress_ = nullptr;
    ChangeFeed* changeFeed_ = nullptr;

    Snapshot rows_;
    StatementWriter heldStatements_; ///< the columns held for every row, for reading them
    StatementWriter pageStatements_; ///< the key and the columns read by page
    std::vector<int> fieldOfHeldColumn_;
    Value linkKey_;
    std::string loadedSelect_; ///< the statement the rows were read with
    size_t unread_ = 0;
    size_t tail_ = 0;
    int64_t lastReadKey_ = 0;
    int64_t lastKeyAtOpen_ = 0; ///< the highest key when the rows were counted: those not read yet go up to it
    bool reading_ = false;
    std::vector<int64_t> deferredKeys_;
};

} // namespace docreg
