// The files a process writes under a temporary name: removed when an interrupt or a termination ends it, and found
// again by a later run when a process ended without a chance to remove them (killed, or a power cut).
#pragma once

#include <filesystem>

namespace docreg {

/// `target` with ".part-" and this process's id: a later run can tell whether the writer is still running.
std::filesystem::path temporaryNameFor(const std::filesystem::path& target);

/// Removes the temporary files beside `target` (and what an engine wrote beside them, such as a journal) that a
/// process no longer running left, or an earlier process of this one's id. Files of a running process stay.
void removeLeftTemporaries(const std::filesystem::path& target);

/// Marks `file` to be removed if SIGINT, SIGTERM or SIGHUP ends the process, until keepOnInterrupt. At most a few
/// files at a time; more are refused silently as none can be removed from a signal handler without room kept.
void removeOnInterrupt(const std::filesystem::path& file);
void keepOnInterrupt(const std::filesystem::path& file);

/// A file marked with removeOnInterrupt for as long as this lives.
class RemovedOnInterrupt {
public:
    explicit RemovedOnInterrupt(std::filesystem::path file) : file_(std::move(file)) { removeOnInterrupt(file_); }
    ~RemovedOnInterrupt() { keepOnInterrupt(file_); }
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

private:
    std::filesystem::path file_;
};

/// Installs the handlers that remove the marked files and then end the process by the same signal, as it would
/// have ended without them. For a program whose only answer to those signals is to end.
void installInterruptCleanup();

} // namespace docreg
