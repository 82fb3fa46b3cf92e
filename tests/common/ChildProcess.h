// A program of the project running beside a test: lines to its standard input, lines from its standard output.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace docreg::test {

/// Started at construction; killed (SIGKILL) and waited for at destruction if still running.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void writeLine(const std::string& line);
    /// The next line of its output without the newline; false at its end (the program exited or closed it).
    bool readLine(std::string& line);
    /// Whether a line is there to read within `milliseconds`.
    bool lineWithin(int milliseconds);
    /// SIGKILL, then waits for the end.
    void kill();
    /// Sends `signal` and waits for the end; the signal that ended it, or 0 when it exited.
    int endBy(int signal);
    /// Closes its input and waits for its end; its exit code, or -1 when a signal ended it.
    int finish();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
    bool ended_ = false;
};

} // namespace docreg::test
