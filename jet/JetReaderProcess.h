// The process that reads a Jet file for the tool, held within limits: libmdb crashes, loops and eats memory on some
// damaged files, and none of that may reach the tool.
#pragma once

#include "jet/JetFrames.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DOCREG_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(DOCREG_ADDRESS_SANITIZER)
#define DOCREG_ADDRESS_SANITIZER 1
#endif
#ifndef DOCREG_ADDRESS_SANITIZER
#define DOCREG_ADDRESS_SANITIZER 0
#endif

namespace docreg {

/// Whether the reader's memory is bounded by its address space, which any program it runs keeps to; on a sanitized
/// build the sanitizer bounds its resident memory instead, which only a sanitized program keeps to.
inline constexpr bool kReaderAddressSpaceBounded = !DOCREG_ADDRESS_SANITIZER;

/// What the reader may take before it is stopped.
struct JetReaderLimits {
    /// The longest wait for the reader's next frame while the tool waits for one.
    std::chrono::milliseconds silence{std::chrono::seconds(30)};
    /// Its address space (on a sanitized build, its resident memory, which the sanitizer bounds).
    size_t memoryBytes = size_t{512} << 20;
    /// Its error output: more than this is a flood, and it is stopped.
    size_t errorOutputBytes = size_t{1} << 20;
};

/// The reader's socket is this descriptor in its process.
inline constexpr int kJetReaderChannel = 3;

/// docreg-db's hidden command that runs as a reader: `docreg-db jet-reader FILE ENCODING`.
inline constexpr const char* kJetReaderCommandName = "jet-reader";

/// A running reader: `command` (a program and its arguments) started with its socket as kJetReaderChannel, standard
/// input empty, standard output and error captured, no core file. Everything it sends is checked before use. Any
/// fault (a crash, a stop, silence past the limit, a flood of error output, too much memory, a frame that makes no
/// sense) is a DatabaseError that begins with `failurePrefix` and says which, and the reader is gone afterwards.
class JetReaderProcess {
public:
    JetReaderProcess(const std::vector<std::string>& command, const JetReaderLimits& limits, std::string failurePrefix);
    /// Closes its socket, which ends its run, and reaps it (killed when it does not end at once).
    ~JetReaderProcess();
    JetReaderProcess(const JetReaderProcess&) = delete;
    JetReaderProcess& operator=(const JetReaderProcess&) = delete;

    struct Frame {
        JetFrameType type;
        std::string payload;
    };

    /// Sends a frame; a fault when the reader is gone. `doing` says what was being read, for the message.
    void send(const std::string& frame, const std::string& doing);
    /// Waits for the next frame within the limits.
    Frame receive(const std::string& doing);
    /// Kills and reaps the reader now; every later call is a fault.
    void stop();

private:
    [[noreturn]] void fault(const std::string& what, const std::string& doing);
    /// Why the reader ended, from its exit status and what it printed.
    std::string endingOf(int status) const;
    /// Waits a moment for the reader to end (then kills it), reaps it and reads the rest of its error output.
    int waitForEnd(const std::string& doing);
    /// Reads what is there of its error output; false (and closed) at its end.
    bool readErrorOutput(const std::string& doing);
    bool completeFrame(Frame& frame);
    void reap(bool kill);
    /// Waits up to a moment for the reader to end unless `kill`, then kills it; reaps it and returns its status.
    int endProcess(bool kill);

    JetReaderLimits limits_;
    std::string failurePrefix_;
    pid_t pid_ = -1;
    int channel_ = -1;
    int errors_ = -1;
    std::string pending_;     ///< bytes received and not yet a whole frame
    std::string errorOutput_; ///< the first part of its error output
    std::string errorTail_;   ///< the last part of its error output
    size_t errorBytes_ = 0;
};

} // namespace docreg
