// A file written under a temporary name beside its place and put there only once complete, so that a failed
// or interrupted write never leaves half a file, nor destroys the one it was to replace.
#pragma once

#include <filesystem>

namespace docreg {

class OutputFile {
public:
    /// Chooses the temporary name (see temporaryNameFor), after removing those that writers no longer running left
    /// for the same target; nothing is created yet. Until committed or destroyed, a SIGINT, SIGTERM or SIGHUP that
    /// ends the process removes it (see installInterruptCleanup).
    explicit OutputFile(std::filesystem::path target);
    /// Removes the temporary file unless committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Where to write.
    const std::filesystem::path& temporary() const { return temporary_; }
    /// Puts the written file in place of the target.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bool committed_ = false;
};

/// An error writing a report's file, with a message for the user.
[[noreturn]] void failWriting(const std::filesystem::path& file, const std::string& cause);

} // namespace docreg
