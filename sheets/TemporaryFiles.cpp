// Temporary files named by their writer's process, and removed from a signal handler with nothing but unlink.
#include "sheets/TemporaryFiles.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>

namespace docreg {
namespace {

// Names temporary files after the target and the writer's process id, and clears them up in two
// ways. Names registered in a fixed table are unlinked by the signal handler when the process is
// interrupted. Files left by processes that ended otherwise are found by their name the next time
// the same target is written.
constexpr const char* kMarker = ".part-";

/// A file to remove on a signal: its name kept in place, since a handler may not allocate.
struct MarkedFile {
    // Set only once the path is complete, so the handler never reads a half-copied name.
    std::atomic<bool> used{false};
    // Claims the slot before its path is written, so that two threads cannot fill the same one.
    std::atomic<bool> taken{false};
    char path[4096];
};

std::array<MarkedFile, 8> marked;

void removeMarkedAndEnd(int signal) {
    for (MarkedFile& file : marked)
        if (file.used.load())
            ::unlink(file.path);
    // With the default action restored, raising the signal again ends the process by that signal,
    // so its parent sees the true cause.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool running(pid_t pid) {
    // Signal 0 delivers nothing and only tests for the process. EPERM means it exists but belongs
    // to another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

std::filesystem::path temporaryNameFor(const std::filesystem::path& target) {
    std::filesystem::path temporary = target;
    temporary += kMarker + std::to_string(::getpid());
    return temporary;
}

void removeLeftTemporaries(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::string prefix = target.filename().string() + kMarker;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        size_t digits = name.find_first_not_of("0123456789", prefix.size());
        std::string id = name.substr(prefix.size(), digits - prefix.size());
        // Nine digits at most fit a 32-bit pid, and std::stol cannot overflow on them.
        if (id.empty() || id.size() > 9)
            continue;
        pid_t pid = static_cast<pid_t>(std::stol(id));
        // A file with this process's own id is a leftover too: an earlier process had the same id,
        // and this one has not created its file yet.
        if (pid == ::getpid() || !running(pid))
            std::filesystem::remove(entry.path(), error);
    }
}

void removeOnInterrupt(const std::filesystem::path& file) {
    std::string path = file.string();
    // A path too long for its slot, or one that finds all eight taken, is simply not registered;
    // the write goes on without removal on a signal.
    if (path.size() >= sizeof(MarkedFile::path))
        return;
    for (MarkedFile& slot : marked) {
        if (slot.taken.exchange(true))
            continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.used.store(true);
        return;
    }
}

void keepOnInterrupt(const std::filesystem::path& file) {
    std::string path = file.string();
    for (MarkedFile& slot : marked)
        if (slot.used.load() && path == slot.path) {
            // Hidden from the handler first and released second, so a new owner never overwrites a
            // path still in use.
            slot.used.store(false);
            slot.taken.store(false);
            return;
        }
}

void installInterruptCleanup() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = removeMarkedAndEnd;
        sigemptyset(&action.sa_mask);
        // A signal the process was started to ignore (nohup) stays ignored.
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

} // namespace docreg
