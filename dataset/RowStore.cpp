// Appending rows from a result set and reading them back.
#include "dataset/RowStore.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"

#include <algorithm>
#include <cstring>

namespace docreg {

// Holds rows column by column: integers in one vector, texts as references into shared character
// chunks, with a null flag for each cell and a deleted mark for each row. Rows are appended,
// inserted or replaced from a result set's current row, and the vectors in use must keep the same
// length, since one row index serves them all. Texts go through storeText, which only adds
// characters, so those of a replaced or truncated row stay in their chunk until clear.
RowStore::RowStore(std::vector<bool> integerColumns) {
    for (bool integer : integerColumns)
        columns_.push_back(Column{integer, {}, {}, {}});
}

RowStore::TextRef RowStore::storeText(std::string_view text) {
    if (text.empty())
        return {};
    // The length is narrowed to 32 bits below, so a longer text would be cut short without notice.
    if (text.size() > UINT32_MAX)
        throw DatabaseError("A text value is too long to be held in memory.");
    // A text is never split between chunks; the room left in a chunk it does not fit stays unused.
    if (text.size() > kChunkSize - usedInLastChunk_) {
        // A value longer than a chunk gets a chunk of its own.
        size_t size = std::max(kChunkSize, text.size());
        if (size == kChunkSize && chunksInUse_ < chunks_.size() && chunkSizes_[chunksInUse_] == kChunkSize) {
            ++chunksInUse_; // a chunk kept by clear()
        } else {
            // Not value-initialised: every byte is written before it is read.
            chunks_.insert(chunks_.begin() + chunksInUse_, std::unique_ptr<char[]>(new char[size]));
            // Goes in before the spare chunks kept by clear. No reference points at a spare, so
            // those may shift, while the chunks in use keep their indexes.
            chunkSizes_.insert(chunkSizes_.begin() + chunksInUse_, size);
            ++chunksInUse_;
        }
        usedInLastChunk_ = 0;
    }
    TextRef ref{static_cast<uint32_t>(chunksInUse_ - 1), static_cast<uint32_t>(usedInLastChunk_),
                static_cast<uint32_t>(text.size())};
    std::memcpy(chunks_[chunksInUse_ - 1].get() + usedInLastChunk_, text.data(), text.size());
    usedInLastChunk_ += text.size();
    // Marks an oversized chunk as full. Its real size would make the subtraction above wrap around
    // at the next call, and that text would be copied past the chunk's end.
    if (text.size() > kChunkSize)
        usedInLastChunk_ = kChunkSize;
    return ref;
}

void RowStore::clear() {
    for (Column& column : columns_) {
        column.integers.clear();
        column.texts.clear();
        column.nulls.clear();
    }
    deleted_.clear();
    // Chunks of the standard size are kept for the next load; oversized ones go.
    std::vector<std::unique_ptr<char[]>> kept;
    for (size_t i = 0; i < chunks_.size(); ++i)
        if (chunkSizes_[i] == kChunkSize)
            kept.push_back(std::move(chunks_[i]));
    chunks_ = std::move(kept);
    chunkSizes_.assign(chunks_.size(), kChunkSize);
    chunksInUse_ = 0;
    // Looks full, so that the first text stored after this takes a chunk; with none in use,
    // chunksInUse_ - 1 would be no valid index.
    usedInLastChunk_ = kChunkSize;
}

bool RowStore::sameLayout(const std::vector<bool>& integerColumns) const {
    if (integerColumns.size() != columns_.size())
        return false;
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].integer != integerColumns[i])
            return false;
    return true;
}

void RowStore::reserve(size_t rows) {
    for (Column& column : columns_) {
        column.nulls.reserve(rows);
        if (column.integer)
            column.integers.reserve(rows);
        else
            column.texts.reserve(rows);
    }
    deleted_.reserve(rows);
}

// Sets only the out-parameter of the column's kind and leaves the other as it was. NULL gives 0 or
// an empty reference, so only the null flag tells it from a real 0 or an empty text.
void RowStore::readCell(const ResultSet& rows, size_t c, uint8_t& null, int64_t& integer, TextRef& text) {
    int index = static_cast<int>(c);
    null = rows.isNull(index);
    if (columns_[c].integer)
        integer = null ? 0 : rows.integerAt(index);
    else
        text = null ? TextRef{} : storeText(rows.textAt(index));
}

size_t RowStore::appendCurrent(const ResultSet& rows) {
    // The loop every whole read runs a million times: kept apart from readCell's out-parameters.
    for (size_t c = 0; c < columns_.size(); ++c) {
        Column& column = columns_[c];
        int index = static_cast<int>(c);
        bool null = rows.isNull(index);
        column.nulls.push_back(null);
        if (column.integer)
            column.integers.push_back(null ? 0 : rows.integerAt(index));
        else
            column.texts.push_back(null ? TextRef{} : storeText(rows.textAt(index)));
    }
    deleted_.push_back(0);
    // deleted_ has one entry for each row whatever the columns are, so its size gives the new
    // row's index.
    return deleted_.size() - 1;
}

// Rows from `at` on move up by one in each vector, so row indexes held elsewhere must be adjusted,
// and an insertion near the front costs the most.
void RowStore::insertCurrent(size_t at, const ResultSet& rows) {
    for (size_t c = 0; c < columns_.size(); ++c) {
        Column& column = columns_[c];
        uint8_t null = 0;
        int64_t integer = 0;
        TextRef text;
        readCell(rows, c, null, integer, text);
        column.nulls.insert(column.nulls.begin() + static_cast<std::ptrdiff_t>(at), null);
        if (column.integer)
            column.integers.insert(column.integers.begin() + static_cast<std::ptrdiff_t>(at), integer);
        else
            column.texts.insert(column.texts.begin() + static_cast<std::ptrdiff_t>(at), text);
    }
    deleted_.insert(deleted_.begin() + static_cast<std::ptrdiff_t>(at), 0);
}

void RowStore::replaceWithCurrent(size_t row, const ResultSet& rows) {
    for (size_t c = 0; c < columns_.size(); ++c) {
        Column& column = columns_[c];
        int64_t integer = 0;
        TextRef text;
        readCell(rows, c, column.nulls[row], integer, text);
        if (column.integer)
            column.integers[row] = integer;
        else
            column.texts[row] = text;
    }
    // The row now holds fresh values, so an earlier deleted mark must not hide them.
    deleted_[row] = 0;
}

// Moves the rows from `from` to the end in front of row `at`, both groups keeping their order: A B
// C D E with `at` 1 and `from` 3 becomes A D E B C. Needs `at` <= `from` <= the number of rows.
void RowStore::moveRowsBefore(size_t at, size_t from) {
    auto rotate = [at, from](auto& values) {
        // A column fills either integers or texts; the other vector is empty, and an offset from
        // its begin() would be out of range.
        if (!values.empty())
            std::rotate(values.begin() + static_cast<std::ptrdiff_t>(at),
                        values.begin() + static_cast<std::ptrdiff_t>(from), values.end());
    };
    for (Column& column : columns_) {
        rotate(column.nulls);
        rotate(column.integers);
        rotate(column.texts);
    }
    rotate(deleted_);
}

// Taking the smaller size keeps resize from growing a vector: the one a column does not use must
// stay empty, and a count above the present one changes nothing.
void RowStore::truncate(size_t rows) {
    for (Column& column : columns_) {
        column.nulls.resize(std::min(column.nulls.size(), rows));
        column.integers.resize(std::min(column.integers.size(), rows));
        column.texts.resize(std::min(column.texts.size(), rows));
    }
    deleted_.resize(std::min(deleted_.size(), rows));
}

std::string_view RowStore::textAt(size_t row, size_t column) const {
    const TextRef& ref = columns_[column].texts[row];
    // An empty or NULL text has no characters stored, and there may be no chunk at all to point
    // into.
    if (ref.length == 0)
        return {};
    return {chunks_[ref.chunk].get() + ref.offset, ref.length};
}

Value RowStore::valueAt(size_t row, size_t column) const {
    // Asked first, because the stored 0 or empty text of a NULL cell would otherwise be returned
    // as a value.
    if (isNull(row, column))
        return {};
    if (columns_[column].integer)
        return Value::integer(integerAt(row, column));
    return Value::text(std::string(textAt(row, column)));
}

void RowStore::setValue(size_t row, size_t column, const Value& value) {
    Column& target = columns_[column];
    target.nulls[row] = value.isNull();
    if (target.integer) {
        target.integers[row] = value.isInteger() ? value.asInteger() : 0;
        if (value.isText())
            throw DatabaseError("Internal error: text written to an integer column.");
    } else {
        // A new text is added to the chunks rather than written over the old one, so repeated
        // writes to a cell use more memory until clear. An integer is kept as its digits, 42 as
        // "42".
        target.texts[row] = value.isText() ? storeText(value.asText()) : TextRef{};
        if (value.isInteger())
            target.texts[row] = storeText(std::to_string(value.asInteger()));
    }
}

} // namespace docreg
