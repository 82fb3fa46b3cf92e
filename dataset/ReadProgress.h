// Where a long read of rows tells how far it is, so that a window can show it instead of seeming to hang.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace docreg {

/// Hears a read from its start to its end, on the thread that reads. `expected` is 0 when the number of rows is
/// not known beforehand.
class ReadProgress {
public:
    virtual ~ReadProgress() = default;
    virtual void readStarted(const std::string& dataset, size_t expected) = 0;
    virtual void rowsRead(size_t read) = 0;
    /// Also after a failure.
    virtual void readFinished() = 0;
};

/// One read told to a ReadProgress, when there is one, from the scope's start to its end.
class ReadProgressScope {
public:
    ReadProgressScope(ReadProgress* progress, const std::string& dataset, size_t expected) : progress_(progress) {
        if (progress_)
            progress_->readStarted(dataset, expected);
    }
    ~ReadProgressScope() {
        if (progress_)
            progress_->readFinished();
    }
    ReadProgressScope(const ReadProgressScope&) = delete;
    ReadProgressScope& operator=(const ReadProgressScope&) = delete;

    /// What the reader calls with the rows read so far; empty without a ReadProgress.
    std::function<void(size_t)> counter() const {
        if (!progress_)
            return {};
        return [progress = progress_](size_t read) { progress->rowsRead(read); };
    }

private:
    ReadProgress* progress_;
};

} // namespace docreg
