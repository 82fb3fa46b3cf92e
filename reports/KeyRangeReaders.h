// A report's rows read by several connections at once, each over pieces of the key range of its own, and put back
// in the keys' order.
#pragma once

#include "db/Connection.h"
#include "reports/RowBlock.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace docreg {

/// Clears `block` for its rows and fills it with the rows whose keys are in (after, last], in the keys' order.
using ReadKeyRange = std::function<void(Connection& connection, int64_t after, int64_t last, RowBlock& block)>;

/// The rows with keys from `firstKey` to `lastKey`, one row per key at most, cut into pieces of `width` keys that the
/// readers take in turn: the first reader's pieces are read on the calling thread when their turn comes, each other
/// reader's on a thread of its own a few pieces ahead, so that all read at once and the memory stays a few pieces.
/// Each piece is one query of its own, as a page is. The readers must outlive this; the first is used on the calling
/// thread only, each other on its thread only. What a reader throws is thrown by the next call of nextRows.
class KeyRangeReaders {
public:
    KeyRangeReaders(std::vector<Connection*> readers, int64_t firstKey, int64_t lastKey, int64_t width, size_t columns,
                    ReadKeyRange read);
    /// Stops the threads; the pieces not taken are dropped.
    ~KeyRangeReaders();
    KeyRangeReaders(const KeyRangeReaders&) = delete;
    KeyRangeReaders& operator=(const KeyRangeReaders&) = delete;

    /// Clears `block` and fills it with up to `rows` next rows; fewer only once the last row is read.
    size_t nextRows(RowBlock& block, size_t rows);

private:
    /// The pieces a thread has read and not handed yet, in their order, and blocks to read into.
    struct Ahead {
        std::deque<RowBlock> ready;
        std::vector<RowBlock> spare;
    };

    void readAhead(size_t reader);
    /// Makes the next piece the current one; false after the last.
    bool takePiece();
    void readPiece(Connection& connection, int64_t piece, RowBlock& block) const;

    std::vector<Connection*> readers_;
    int64_t firstKey_;
    int64_t lastKey_;
    int64_t width_;
    int64_t pieces_;
    size_t columns_;
    ReadKeyRange read_;

    int64_t nextPiece_ = 0;
    RowBlock current_;
    RowBlock::Reader cells_{current_};
    size_t currentLeft_ = 0; ///< rows of the current piece not handed yet

    std::vector<Ahead> ahead_; ///< by reader; the first's stays empty
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

} // namespace docreg
