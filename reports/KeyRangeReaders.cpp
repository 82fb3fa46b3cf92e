// The pieces of the key range read on the calling thread and on the readers' threads, and handed back in order.
#include "reports/KeyRangeReaders.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace docreg {
namespace {

/// Pieces a thread reads before the one it read first is taken: enough that it seldom waits for the calling thread,
/// few enough that the memory stays small.
constexpr size_t kPiecesAhead = 2;

} // namespace

/// Hears the waits of a reader's thread for the calling thread, which may ask it to end them: the window's wait
/// dialog lives on the calling thread, and a reader waits on its own.
class KeyRangeReaders::ReaderWait final : public WaitObserver {
public:
    bool keepWaiting(WaitCause cause, std::chrono::milliseconds) override {
        cause_.store(static_cast<int>(cause) + 1);
        return !ended_.load();
    }
    void waitEnded() override { cause_.store(kNoWait); }

    /// What the reader waits for now, if it waits.
    std::optional<WaitCause> waiting() const {
        const int cause = cause_.load();
        return cause == kNoWait ? std::nullopt : std::optional(static_cast<WaitCause>(cause - 1));
    }
    /// Ends the reader's wait, and any it begins later, as cancelled.
    void end() { ended_.store(true); }

private:
    static constexpr int kNoWait = 0;
    std::atomic<int> cause_{kNoWait};
    std::atomic<bool> ended_{false};
};

KeyRangeReaders::KeyRangeReaders(Connection& own, WaitObserver* ownObserver, const OpenReader& openReader,
                                 int otherReaders, int64_t firstKey, int64_t lastKey, int64_t width, size_t columns,
                                 ReadKeyRange read)
    : own_(own), ownObserver_(ownObserver), firstKey_(firstKey), lastKey_(lastKey), width_(std::max<int64_t>(width, 1)),
      pieces_(lastKey < firstKey ? 0 : (lastKey - firstKey) / width_ + 1), columns_(columns), read_(std::move(read)),
      readers_(1 + std::max(otherReaders, 0)), ahead_(static_cast<size_t>(readers_)) {
    for (size_t reader = 1; reader < ahead_.size(); ++reader) {
        ahead_[reader].wait = std::make_unique<ReaderWait>();
        threads_.emplace_back([this, reader, openReader] { readAhead(reader, openReader); });
    }
}

KeyRangeReaders::~KeyRangeReaders() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (size_t reader = 1; reader < ahead_.size(); ++reader)
            ahead_[reader].wait->end();
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void KeyRangeReaders::readPiece(Connection& connection, int64_t piece, RowBlock& block) const {
    const int64_t after = firstKey_ - 1 + piece * width_;
    read_(connection, after, std::min(after + width_, lastKey_), block);
}

void KeyRangeReaders::readAhead(size_t reader, const OpenReader& openReader) {
    Ahead& ahead = ahead_[reader];
    auto fail = [&] {
        std::lock_guard lock(mutex_);
        if (!failure_)
            failure_ = std::current_exception();
        changed_.notify_all();
    };
    try {
        ahead.connection = openReader(ahead.wait.get());
    } catch (...) {
        fail();
        return;
    }
    for (auto piece = static_cast<int64_t>(reader); piece < pieces_; piece += readers_) {
        RowBlock block;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return ahead.ready.size() < kPiecesAhead || stopping_; });
            if (stopping_)
                return;
            if (!ahead.spare.empty()) {
                block = std::move(ahead.spare.back());
                ahead.spare.pop_back();
            }
        }
        try {
            readPiece(*ahead.connection, piece, block);
        } catch (...) {
            fail();
            return;
        }
        {
            std::lock_guard lock(mutex_);
            ahead.ready.push_back(std::move(block));
        }
        changed_.notify_all();
    }
}

void KeyRangeReaders::awaitPiece(Ahead& ahead, std::unique_lock<std::mutex>& lock) {
    auto ready = [&] { return !ahead.ready.empty() || failure_; };
    std::optional<WaitWatch> watch;
    while (!changed_.wait_for(lock, kWaitTick, ready)) {
        const std::optional<WaitCause> cause = ahead.wait->waiting();
        if (!cause)
            continue;
        if (!watch)
            watch.emplace(ownObserver_, *cause);
        // The observer may run the window's events: the readers go on meanwhile.
        lock.unlock();
        const bool keep = watch->keepWaiting();
        lock.lock();
        // The reader's wait then fails as cancelled, and that failure ends this one.
        if (!keep)
            ahead.wait->end();
    }
    if (watch) {
        lock.unlock();
        watch.reset();
        lock.lock();
    }
}

bool KeyRangeReaders::takePiece() {
    if (nextPiece_ == pieces_)
        return false;
    const auto reader = static_cast<size_t>(nextPiece_ % readers_);
    if (reader == 0) {
        readPiece(own_, nextPiece_, current_);
    } else {
        Ahead& ahead = ahead_[reader];
        {
            std::unique_lock lock(mutex_);
            awaitPiece(ahead, lock);
            if (failure_)
                std::rethrow_exception(failure_);
            std::swap(current_, ahead.ready.front());
            ahead.spare.push_back(std::move(ahead.ready.front()));
            ahead.ready.pop_front();
        }
        changed_.notify_all();
    }
    ++nextPiece_;
    cells_ = RowBlock::Reader(current_);
    currentLeft_ = current_.rows();
    return true;
}

size_t KeyRangeReaders::nextRows(RowBlock& block, size_t rows) {
    block.clear(columns_);
    while (block.rows() < rows) {
        if (currentLeft_ == 0) {
            if (!takePiece())
                break;
            continue;
        }
        // A piece of as many rows as asked for, as a piece without gaps in its keys is, is handed whole.
        if (block.rows() == 0 && currentLeft_ == rows && current_.rows() == rows) {
            std::swap(block, current_);
            currentLeft_ = 0;
            continue;
        }
        const size_t taken = std::min(rows - block.rows(), currentLeft_);
        block.appendRows(cells_, taken);
        currentLeft_ -= taken;
    }
    return block.rows();
}

} // namespace docreg
