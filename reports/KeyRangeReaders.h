// A report's rows read by several connections at once, each over pieces of the key range of its own, and put back
// in the keys' order.
#pragma once

#include "db/Connection.h"
#include "db/WaitObserver.h"
#include "reports/RowBlock.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace docreg {

/// Clears `block` for its rows and fills it with the rows whose keys are in (after, last], in the keys' order.
using ReadKeyRange = std::function<void(Connection& connection, int64_t after, int64_t last, RowBlock& block)>;
/// Opens one more connection to the database the report reads, whose waits `observer` hears.
using OpenReader = std::function<std::unique_ptr<Connection>(WaitObserver* observer)>;

/// The rows with keys from `firstKey` to `lastKey`, one row per key at most, cut into pieces of `width` keys that the
/// readers take in turn: the report's own connection reads its pieces on the calling thread when their turn comes;
/// each of `otherReaders` more connections, opened by `openReader`, on a thread of its own a few pieces ahead, so
/// that all read at once and the memory stays a few pieces. Each piece is one query of its own, as a page is.
/// `own` must outlive this. What a reader throws is thrown by the next call of nextRows.
///
/// While the calling thread waits for a piece of a reader that waits for another desk's lock, `ownObserver` hears
/// that wait as if the calling thread waited itself, and may end it: nextRows then fails as cancelled.
class KeyRangeReaders {
public:
    KeyRangeReaders(Connection& own, WaitObserver* ownObserver, const OpenReader& openReader, int otherReaders,
                    int64_t firstKey, int64_t lastKey, int64_t width, size_t columns, ReadKeyRange read);
    /// Stops the threads, ending any wait of theirs; the pieces not taken are dropped.
    ~KeyRangeReaders();
    KeyRangeReaders(const KeyRangeReaders&) = delete;
    KeyRangeReaders& operator=(const KeyRangeReaders&) = delete;

    /// Clears `block` and fills it with up to `rows` next rows; fewer only once the last row is read.
    size_t nextRows(RowBlock& block, size_t rows);

private:
    class ReaderWait;

    /// A reader on a thread of its own: its connection, the pieces it has read and not handed yet, in their order,
    /// and blocks to read into.
    struct Ahead {
        std::unique_ptr<ReaderWait> wait;
        std::unique_ptr<Connection> connection;
        std::deque<RowBlock> ready;
        std::vector<RowBlock> spare;
    };

    void readAhead(size_t reader, const OpenReader& openReader);
    /// Makes the next piece the current one; false after the last.
    bool takePiece();
    /// Waits, the mutex held by `lock`, until the reader has a piece ready or one has failed; its waits for a lock
    /// meanwhile told to the own observer.
    void awaitPiece(Ahead& ahead, std::unique_lock<std::mutex>& lock);
    void readPiece(Connection& connection, int64_t piece, RowBlock& block) const;

    Connection& own_;
    WaitObserver* ownObserver_;
    int64_t firstKey_;
    int64_t lastKey_;
    int64_t width_;
    int64_t pieces_;
    size_t columns_;
    ReadKeyRange read_;
    int64_t readers_; ///< the own connection and the others

    int64_t nextPiece_ = 0;
    RowBlock current_;
    RowBlock::Reader cells_{current_};
    size_t currentLeft_ = 0; ///< rows of the current piece not handed yet

    std::vector<Ahead> ahead_; ///< by reader; the first, the own connection, has none
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

} // namespace docreg
