// The hand-over of blocks between the reader, the formatting threads and the writer.
#include "sheets/BlockPipeline.h"

namespace docreg {
namespace {

/// Blocks in flight per formatting thread: one being formatted, one waiting its turn to be written, one being filled.
constexpr size_t kSlotsPerThread = 3;

} // namespace

BlockPipeline::BlockPipeline(int threads, Format format, Write write)
    : format_(std::move(format)), write_(std::move(write)), slots_(kSlotsPerThread * static_cast<size_t>(threads)) {
    // Threads start last, once the slots and both functions they use are in place. Two threads
    // share six slots.
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

BlockPipeline::~BlockPipeline() {
    {
        // Set under the lock, so that a thread between testing its condition and falling asleep
        // cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

RowBlock& BlockPipeline::emptyBlock() {
    std::unique_lock lock(mutex_);
    // The slots form a ring: with six, block 7 goes into slot 1, free once block 1 is written.
    // Only hand() advances the count, so calling this again without it gives the same block.
    Slot& slot = slots_[handed_ % slots_.size()];
    changed_.wait(lock, [&] { return !slot.busy || failure_; });
    throwFailure();
    return slot.block;
}

void BlockPipeline::hand() {
    {
        std::lock_guard lock(mutex_);
        slots_[handed_ % slots_.size()].busy = true;
        ++handed_;
    }
    changed_.notify_all();
}

void BlockPipeline::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return written_ == handed_ || failure_; });
    throwFailure();
}

void BlockPipeline::throwFailure() {
    if (failure_)
        std::rethrow_exception(failure_);
}

void BlockPipeline::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return claimed_ < handed_ || stopping_ || failure_; });
        if (stopping_ || failure_)
            return;
        // Taken under the lock, so each block goes to one thread, in the order handed.
        const uint64_t sequence = claimed_++;
        Slot& slot = slots_[sequence % slots_.size()];
        lock.unlock();
        try {
            slot.text.clear();
            format_(slot.block, slot.text);
            lock.lock();
            // The texts go out in the order of their blocks.
            changed_.wait(lock, [&] { return written_ == sequence || stopping_ || failure_; });
            if (stopping_ || failure_)
                return;
            lock.unlock();
            write_(slot.text);
            lock.lock();
        } catch (...) {
            // format_ and write_ run unlocked, so what they throw arrives here without the lock
            // that failure_ needs.
            if (!lock.owns_lock())
                lock.lock();
            // The first failure is kept; it also ends the other threads' waits.
            if (!failure_)
                failure_ = std::current_exception();
            changed_.notify_all();
            return;
        }
        // Freed only after the write, which reads the slot's text. Advancing written_ lets the
        // thread holding the next block write.
        slot.busy = false;
        ++written_;
        changed_.notify_all();
    }
}

} // namespace docreg
