// The pieces of the key range read on the calling thread and on the readers' threads, and handed back in order.
#include "reports/KeyRangeReaders.h"

#include <algorithm>

namespace docreg {
namespace {

/// Pieces a thread reads before the one it read first is taken: enough that it seldom waits for the calling thread,
/// few enough that the memory stays small.
constexpr size_t kPiecesAhead = 2;

} // namespace

KeyRangeReaders::KeyRangeReaders(std::vector<Connection*> readers, int64_t firstKey, int64_t lastKey, int64_t width,
                                 size_t columns, ReadKeyRange read)
    : readers_(std::move(readers)), firstKey_(firstKey), lastKey_(lastKey), width_(std::max<int64_t>(width, 1)),
      pieces_(lastKey < firstKey ? 0 : (lastKey - firstKey) / width_ + 1), columns_(columns), read_(std::move(read)),
      ahead_(readers_.size()) {
    for (size_t reader = 1; reader < readers_.size(); ++reader)
        threads_.emplace_back([this, reader] { readAhead(reader); });
}

KeyRangeReaders::~KeyRangeReaders() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void KeyRangeReaders::readPiece(Connection& connection, int64_t piece, RowBlock& block) const {
    const int64_t after = firstKey_ - 1 + piece * width_;
    read_(connection, after, std::min(after + width_, lastKey_), block);
}

void KeyRangeReaders::readAhead(size_t reader) {
    Ahead& ahead = ahead_[reader];
    const auto step = static_cast<int64_t>(readers_.size());
    for (int64_t piece = static_cast<int64_t>(reader); piece < pieces_; piece += step) {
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
            readPiece(*readers_[reader], piece, block);
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
            changed_.notify_all();
            return;
        }
        {
            std::lock_guard lock(mutex_);
            ahead.ready.push_back(std::move(block));
        }
        changed_.notify_all();
    }
}

bool KeyRangeReaders::takePiece() {
    if (nextPiece_ == pieces_)
        return false;
    const auto reader = static_cast<size_t>(nextPiece_ % static_cast<int64_t>(readers_.size()));
    if (reader == 0) {
        readPiece(*readers_[0], nextPiece_, current_);
    } else {
        Ahead& ahead = ahead_[reader];
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !ahead.ready.empty() || failure_; });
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
