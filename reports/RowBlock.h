// Many report rows in one piece of memory: what a reader of a million rows hands a writer at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

enum class BlockCellType : uint8_t {
    Null,
    Integer,
    Text, ///< shown as it is
    Date, ///< a date-time as stored: shown as its date, or as nothing when it is none
};

/// One cell of a block as a writer reads it; its text lives in the block.
struct BlockCell {
    BlockCellType type = BlockCellType::Null;
    int64_t integer = 0;
    std::string_view text;
};

/// Rows of the same number of cells, appended cell by cell and read back in the same order. The cells are copied
/// into one string of bytes, each a kind and its contents, so that a block outlives the result set it was read from,
/// may be handed to another thread, and costs that thread little memory traffic: a register's row of mostly empty
/// cells takes about 100 bytes. Cleared, it keeps its memory.
class RowBlock {
public:
    /// Empties the block for rows of `columns` cells.
    void clear(size_t columns) {
        columns_ = columns;
        cells_ = 0;
        bytes_.clear();
    }
    size_t columns() const { return columns_; }
    size_t rows() const { return columns_ == 0 ? 0 : cells_ / columns_; }

    void addNull() { addType(BlockCellType::Null); }
    void addInteger(int64_t value) {
        addType(BlockCellType::Integer);
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void addText(std::string_view text) { addBytes(text, BlockCellType::Text); }
    void addStoredDate(std::string_view text) { addBytes(text, BlockCellType::Date); }

    class Reader;
    /// Appends the next `rows` rows that `cells` reads from a block of as many columns, and moves it past them.
    void appendRows(Reader& cells, size_t rows);

    /// The cells from the first on, row after row.
    class Reader {
    public:
        explicit Reader(const RowBlock& block) : at_(block.bytes_.data()) {}
        /// The next cell; there must be one.
        BlockCell next() {
            BlockCell cell;
            cell.type = static_cast<BlockCellType>(*at_++);
            if (cell.type == BlockCellType::Integer) {
                std::memcpy(&cell.integer, at_, sizeof cell.integer);
                at_ += sizeof cell.integer;
            } else if (cell.type != BlockCellType::Null) {
                uint32_t size = 0;
                std::memcpy(&size, at_, sizeof size);
                cell.text = std::string_view(at_ + sizeof size, size);
                at_ += sizeof size + size;
            }
            return cell;
        }

    private:
        friend class RowBlock;
        const char* at_;
    };

private:
    void addType(BlockCellType type) {
        bytes_ += static_cast<char>(type);
        ++cells_;
    }
    void addBytes(std::string_view text, BlockCellType type) {
        addType(type);
        auto size = static_cast<uint32_t>(text.size());
        bytes_.append(reinterpret_cast<const char*>(&size), sizeof size);
        bytes_.append(text);
    }

    size_t columns_ = 0;
    size_t cells_ = 0;
    std::string bytes_;
};

inline void RowBlock::appendRows(Reader& cells, size_t rows) {
    const char* start = cells.at_;
    for (size_t i = 0; i < rows * columns_; ++i)
        cells.next();
    bytes_.append(start, static_cast<size_t>(cells.at_ - start));
    cells_ += rows * columns_;
}

} // namespace docreg
