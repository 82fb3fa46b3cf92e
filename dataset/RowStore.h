// Column-wise storage of a dataset's snapshot, compact enough for registers of a million documents.
#pragma once

#include "db/Value.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace docreg {

class ResultSet;

/// Each column holds either integers or text. Text lives in large shared chunks, so loading a million
/// rows makes few allocations. Rows are appended, inserted, rewritten and marked deleted; a rewritten text
/// value is stored anew (the old bytes stay until the store is cleared).
class RowStore {
public:
    /// `integerColumns[i]` tells whether column i holds integers.
    explicit RowStore(std::vector<bool> integerColumns);

    size_t rowCount() const { return deleted_.size(); }
    size_t columnCount() const { return columns_.size(); }

    /// Drops every row but keeps the memory, so that a reopen reuses it instead of faulting in new pages.
    void clear();
    bool sameLayout(const std::vector<bool>& integerColumns) const;
    /// Makes room for `rows` rows, so that loading them moves no data.
    void reserve(size_t rows);
    /// Appends the current row of `rows`; returns its index.
    size_t appendCurrent(const ResultSet& rows);
    /// Inserts the current row of `rows` before row `at` (the rows from there move down by one); costs a move of
    /// every later row, so it serves for few rows near the end.
    void insertCurrent(size_t at, const ResultSet& rows);
    /// Rewrites row `row` with the current row of `rows`; a deleted row is no longer deleted.
    void replaceWithCurrent(size_t row, const ResultSet& rows);

    bool isNull(size_t row, size_t column) const { return columns_[column].nulls[row] != 0; }
    int64_t integerAt(size_t row, size_t column) const { return columns_[column].integers[row]; }
    std::string_view textAt(size_t row, size_t column) const;
    Value valueAt(size_t row, size_t column) const;
    void setValue(size_t row, size_t column, const Value& value);

    /// Moves the rows from `from` to the end before row `at` (at <= from), the rows between following them; costs
    /// a move of the rows from `at` on.
    void moveRowsBefore(size_t at, size_t from);
    /// Drops the rows from `rows` on.
    void truncate(size_t rows);
    void markDeleted(size_t row) { deleted_[row] = 1; }
    bool isDeleted(size_t row) const { return deleted_[row] != 0; }

private:
    struct TextRef {
        uint32_t chunk = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    struct Column {
        bool integer;
        std::vector<int64_t> integers;
        std::vector<TextRef> texts;
        std::vector<uint8_t> nulls;
    };

    TextRef storeText(std::string_view text);
    /// The current row of `rows`, column `c`, as this store holds it: its null mark and its integer or text.
    void readCell(const ResultSet& rows, size_t c, uint8_t& null, int64_t& integer, TextRef& text);

    static constexpr size_t kChunkSize = 1 << 20;
    std::vector<Column> columns_;
    std::vector<uint8_t> deleted_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<size_t> chunkSizes_;
    size_t chunksInUse_ = 0;
    size_t usedInLastChunk_ = kChunkSize;
};

} // namespace docreg
