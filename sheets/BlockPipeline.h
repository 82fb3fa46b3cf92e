// Blocks of rows read on the calling thread while threads of their own turn the blocks read before into text.
#pragma once

#include "reports/RowBlock.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace docreg {

/// The caller fills one block after another (emptyBlock, then hand); `format` turns each into text on one of the
/// pipeline's threads, and `write` takes the texts in the order the blocks were handed, one at a time. Reading,
/// formatting and writing thus overlap, and the wall time comes near the slowest of them. What `format` or `write`
/// throws is thrown to the caller by its next call; a pipeline destroyed unfinished (the reader threw) stops its
/// threads and drops the blocks not written.
class BlockPipeline {
public:
    using Format = std::function<void(const RowBlock& block, std::string& text)>;
    using Write = std::function<void(const std::string& text)>;

    BlockPipeline(int threads, Format format, Write write);
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;

    /// The block to fill next, once a thread is done with what it held before.
    RowBlock& emptyBlock();
    /// Hands the block emptyBlock gave to the threads.
    void hand();
    /// Waits until every block handed is written.
    void finish();

private:
    // A slot of its own cache lines: the reader appends to one slot's block while a thread appends to the next one's
    // text, and sharing a line would make both wait for it on every cell.
    struct alignas(64) Slot {
        RowBlock block;
        std::string text;
        bool busy = false; ///< handed and not written yet
    };

    void work();
    /// Throws what a thread threw; the lock held.
    void throwFailure();

    Format format_;
    Write write_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t handed_ = 0;  ///< blocks handed by the caller
    uint64_t claimed_ = 0; ///< blocks a thread has taken to format
    uint64_t written_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

} // namespace docreg
