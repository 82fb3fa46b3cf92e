// Appending rows from a result set and reading them back.
#include "RowStore.h"

#include "Connection.h"
#include "DatabaseError.h"

#include <cstring>

namespace docreg {

// Each flag makes one column, in order. A column fills either its integers or its texts, so the
// flag decides which vector a row index may be used on.
RowStore::RowStore(std::vector<bool> integerColumns) {
    for (bool integer : integerColumns)
        columns_.push_back(Column{integer, {}, {}, {}});
}

// An empty text takes no chunk space: its zero-length reference is the one textAt answers without
// looking at a chunk, so it works even while there are none.
RowStore::TextRef RowStore::storeText(std::string_view text) {
    if (text.empty())
        return {};
    if (text.size() > UINT32_MAX)
        throw DatabaseError("A text value is too long to be held in memory.");
    if (text.size() > kChunkSize - usedInLastChunk_) {
        // A value longer than a chunk gets a chunk of its own.
        size_t size = std::max(kChunkSize, text.size());
        // The chunks are separate heap arrays, so growing the vector moves only the pointers, and
        // views handed out by textAt stay valid while rows are added.
        chunks_.push_back(std::make_unique<char[]>(size));
        usedInLastChunk_ = 0;
    }
    TextRef ref{static_cast<uint32_t>(chunks_.size() - 1), static_cast<uint32_t>(usedInLastChunk_),
                static_cast<uint32_t>(text.size())};
    std::memcpy(chunks_.back().get() + usedInLastChunk_, text.data(), text.size());
    usedInLastChunk_ += text.size();
    // After an oversized value the mark is capped at kChunkSize. Left at the real size, the
    // unsigned subtraction above would wrap and the next text would be written past the array's
    // end.
    if (text.size() > kChunkSize)
        usedInLastChunk_ = kChunkSize;
    return ref;
}

size_t RowStore::appendCurrent(const ResultSet& rows) {
    for (size_t c = 0; c < columns_.size(); ++c) {
        Column& column = columns_[c];
        int index = static_cast<int>(c);
        bool null = rows.isNull(index);
        // Every column gets one entry for the row, a 0 or an empty reference standing in for null,
        // so that the same index fits all the vectors.
        column.nulls.push_back(null);
        if (column.integer)
            column.integers.push_back(null ? 0 : rows.integerAt(index));
        else
            column.texts.push_back(null ? TextRef{} : storeText(rows.textAt(index)));
    }
    deleted_.push_back(0);
    return deleted_.size() - 1;
}

void RowStore::appendAll(ResultSet& rows) {
    while (rows.next())
        appendCurrent(rows);
}

std::string_view RowStore::textAt(size_t row, size_t column) const {
    const TextRef& ref = columns_[column].texts[row];
    if (ref.length == 0)
        return {};
    return {chunks_[ref.chunk].get() + ref.offset, ref.length};
}

Value RowStore::valueAt(size_t row, size_t column) const {
    // Null must be tested first, since the stored 0 or empty text looks like a real value.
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
        // The new text is appended and the reference moved to it; the old bytes stay in their
        // chunk.
        target.texts[row] = value.isText() ? storeText(value.asText()) : TextRef{};
        if (value.isInteger())
            target.texts[row] = storeText(std::to_string(value.asInteger()));
    }
}

} // namespace docreg
