// Starting the Jet reader apart from the tool, with its limits, and taking its answers as untrusted bytes.
#include "jet/JetReaderProcess.h"

#include "db/DatabaseError.h"
#include "db/Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace docreg {
namespace {

/// A frame longer than this is no frame the reader writes: a row of many values of the longest size stays below.
constexpr uint32_t kLongestFrame = uint32_t{1} << 30;
/// How much of the reader's error output is kept for the message.
constexpr size_t kKeptErrorOutput = 4096;
/// How long a reader whose socket is closed may take to end by itself.
constexpr auto kEndingGrace = std::chrono::seconds(5);

std::string seconds(std::chrono::milliseconds time) {
    char digits[32];
    auto end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(time.count()) / 1000).ptr;
    return std::string(digits, end);
}

std::string mebibytes(size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

/// The first line of the reader's error output that says something (a sanitizer's report begins with a rule of
/// '='), as plain printable text of a sensible length.
std::string firstLine(const std::string& output) {
    size_t start = 0;
    while (start < output.size()) {
        size_t end = std::min(output.find('\n', start), output.size());
        std::string line;
        bool says = false;
        for (size_t i = start; i < end && line.size() < 200; ++i) {
            auto byte = static_cast<unsigned char>(output[i]);
            if (byte >= 0x20 && byte < 0x7F)
                line += output[i];
            says = says || std::isalnum(byte);
        }
        if (says)
            return line;
        start = end + 1;
    }
    return {};
}

/// The environment of the reader: the tool's, and on a sanitized build a resident memory bound that the sanitizer
/// keeps, since an address space limit leaves no room for its shadow memory.
std::vector<std::string> readerEnvironment([[maybe_unused]] size_t memoryBytes) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        environment.emplace_back(*variable);
#if DOCREG_ADDRESS_SANITIZER
    std::string options = "hard_rss_limit_mb=" + std::to_string(memoryBytes >> 20);
    auto existing = std::find_if(environment.begin(), environment.end(),
                                 [](const std::string& entry) { return entry.starts_with("ASAN_OPTIONS="); });
    if (existing != environment.end())
        *existing += ":" + options;
    else
        environment.push_back("ASAN_OPTIONS=" + options);
#endif
    return environment;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& text : strings)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

/// In the new process, between fork and exec: only async-signal-safe calls.
[[noreturn]] void becomeReader(char* const* argv, char* const* envp, int channel, int errors, size_t memoryBytes) {
    int empty = ::open("/dev/null", O_RDONLY);
    if (empty < 0 || ::dup2(empty, STDIN_FILENO) < 0 || ::dup2(errors, STDOUT_FILENO) < 0 ||
        ::dup2(errors, STDERR_FILENO) < 0 || ::dup2(channel, kJetReaderChannel) < 0)
        ::_exit(127);
    ::close_range(kJetReaderChannel + 1, ~0U, 0);
    // The reader ends with the tool, whatever ends the tool.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
#if !DOCREG_ADDRESS_SANITIZER
    rlimit memory{memoryBytes, memoryBytes};
    ::setrlimit(RLIMIT_AS, &memory);
#else
    (void)memoryBytes;
#endif
    // A crash must end the reader as a crash, whatever handlers the tool (or a test harness) had.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGPIPE, SIGINT, SIGTERM})
        ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(argv[0], argv, envp);
    static const char message[] = "the reader program cannot be started\n";
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(127);
}

} // namespace

JetReaderProcess::JetReaderProcess(const std::vector<std::string>& command, const JetReaderLimits& limits,
                                   std::string failurePrefix)
    : limits_(limits), failurePrefix_(std::move(failurePrefix)) {
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        throw DatabaseError("Could not make a socket for the Jet file's reader: " + std::string(std::strerror(errno)));
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        ::close(sockets[0]);
        ::close(sockets[1]);
        throw DatabaseError("Could not make a pipe for the Jet file's reader: " + std::string(std::strerror(errno)));
    }
    std::vector<std::string> arguments = command;
    std::vector<std::string> environment = readerEnvironment(limits_.memoryBytes);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    pid_ = ::fork();
    if (pid_ == 0)
        becomeReader(argv.data(), envp.data(), sockets[1], errorPipe[1], limits_.memoryBytes);
    int forkError = errno;
    ::close(sockets[1]);
    ::close(errorPipe[1]);
    channel_ = sockets[0];
    errors_ = errorPipe[0];
    if (pid_ < 0) {
        ::close(channel_);
        ::close(errors_);
        throw DatabaseError("Could not start the Jet file's reader: " + std::string(std::strerror(forkError)));
    }
}

JetReaderProcess::~JetReaderProcess() {
    reap(false);
}

void JetReaderProcess::reap(bool kill) {
    if (channel_ >= 0)
        ::close(channel_);
    if (errors_ >= 0)
        ::close(errors_);
    channel_ = errors_ = -1;
    endProcess(kill);
}

int JetReaderProcess::endProcess(bool kill) {
    int status = 0;
    if (pid_ <= 0)
        return status;
    auto deadline = std::chrono::steady_clock::now() + kEndingGrace;
    pid_t ended = 0;
    while (!kill && (ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        ::usleep(2000);
    if (ended != pid_) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    return status;
}

void JetReaderProcess::stop() {
    reap(true);
}

void JetReaderProcess::fault(const std::string& what, const std::string& doing) {
    reap(true);
    throw DatabaseError(failurePrefix_ + what + " (" + doing + ")");
}

std::string JetReaderProcess::endingOf(int status) const {
    std::string said = firstLine(errorOutput_);
    // Where it ran out of memory, it says so last, after any warnings.
    std::string lower = foldCase(errorOutput_ + errorTail_);
    for (const char* memory : {"failed to allocate", "out of memory", "hard rss limit", "bad_alloc"})
        if (lower.find(memory) != std::string::npos)
            return "reading it needed more than the " + mebibytes(limits_.memoryBytes) + " of memory allowed";
    std::string ending;
    if (WIFSIGNALED(status))
        ending = std::string("the reader crashed (") + strsignal(WTERMSIG(status)) + ")";
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        ending = "the reader stopped with exit code " + std::to_string(WEXITSTATUS(status));
    else
        ending = "the reader ended without an answer";
    return said.empty() ? ending : ending + ", saying \"" + said + "\"";
}

bool JetReaderProcess::readErrorOutput(const std::string& doing) {
    char buffer[65536];
    ssize_t got = ::read(errors_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
        return true;
    if (got <= 0) {
        ::close(errors_);
        errors_ = -1;
        return false;
    }
    errorBytes_ += static_cast<size_t>(got);
    if (errorOutput_.size() < kKeptErrorOutput)
        errorOutput_.append(buffer, std::min(static_cast<size_t>(got), kKeptErrorOutput - errorOutput_.size()));
    errorTail_.append(buffer, static_cast<size_t>(got));
    if (errorTail_.size() > kKeptErrorOutput)
        errorTail_.erase(0, errorTail_.size() - kKeptErrorOutput);
    if (errorBytes_ > limits_.errorOutputBytes) {
        std::string said = firstLine(errorOutput_);
        fault("the reader printed more than " + mebibytes(limits_.errorOutputBytes) + " of warnings, the first \"" +
                  said + "\"",
              doing);
    }
    return true;
}

bool JetReaderProcess::completeFrame(Frame& frame) {
    if (pending_.size() < kJetFrameHeader)
        return false;
    uint32_t length = readLength(pending_.data() + 1);
    if (pending_.size() - kJetFrameHeader < length)
        return false;
    frame.type = static_cast<JetFrameType>(pending_[0]);
    frame.payload = pending_.substr(kJetFrameHeader, length);
    pending_.erase(0, kJetFrameHeader + length);
    return true;
}

int JetReaderProcess::waitForEnd(const std::string& doing) {
    int status = endProcess(false);
    // What it printed last, without waiting for anything it may have left running.
    for (pollfd ready{errors_, POLLIN, 0}; errors_ >= 0 && ::poll(&ready, 1, 0) > 0; ready.fd = errors_)
        if (!readErrorOutput(doing))
            break;
    return status;
}

void JetReaderProcess::send(const std::string& frame, const std::string& doing) {
    size_t sent = 0;
    while (channel_ >= 0 && sent < frame.size()) {
        ssize_t written = ::send(channel_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        sent += static_cast<size_t>(written);
    }
    if (sent < frame.size()) {
        // Gone: its ending says why, unless it is not even running.
        if (pid_ > 0)
            fault(endingOf(waitForEnd(doing)), doing);
        fault("the reader has already stopped", doing);
    }
}

JetReaderProcess::Frame JetReaderProcess::receive(const std::string& doing) {
    if (channel_ < 0)
        fault("the reader has already stopped", doing);
    Frame frame;
    auto deadline = std::chrono::steady_clock::now() + limits_.silence;
    while (!completeFrame(frame)) {
        if (pending_.size() >= kJetFrameHeader && readLength(pending_.data() + 1) > kLongestFrame)
            fault("the reader sent an answer that makes no sense", doing);
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            fault("the reader gave no answer for " + seconds(limits_.silence) + " s", doing);
        pollfd watched[2] = {{channel_, POLLIN, 0}, {errors_, POLLIN, 0}};
        int ready = ::poll(watched, errors_ >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            fault(std::string("waiting for the reader failed: ") + std::strerror(errno), doing);
        if (ready <= 0)
            continue;
        if (watched[1].revents & (POLLIN | POLLHUP))
            readErrorOutput(doing);
        if (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            ssize_t got = ::read(channel_, buffer, sizeof buffer);
            if (got > 0) {
                pending_.append(buffer, static_cast<size_t>(got));
                deadline = std::chrono::steady_clock::now() + limits_.silence;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            // The reader closed its side: it has ended or is ending; what it printed last says why.
            fault(endingOf(waitForEnd(doing)), doing);
        }
    }
    return frame;
}

} // namespace docreg
