// Pipes to and from a child process.
#include "tests/common/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace docreg::test {

// Starts a program with its standard input and output joined to two pipes and exchanges lines with
// it. The constructor forks and keeps one end of each pipe, which writeLine and readLine then use.
// Bytes read past the requested line stay in buffered_, so readLine and lineWithin look there
// before they turn to the pipe. kill, endBy and finish wait for the process and set ended_, which
// tells the destructor that nothing is left to kill.
ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
    int toChild[2], fromChild[2];
    // Close-on-exec, so that a child started later does not hold this one's input open.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    // The pointers borrow the strings of `arguments`, which outlive the execv; the list must end
    // with the null pointer added last.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot start " + arguments.at(0));
    if (pid_ == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        // The copies made by dup2 do not carry the close-on-exec flag, so they alone reach the new
        // program.
        for (int end : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            close(end);
        // execv returns only on failure, which finish() then reports as 127. _exit leaves out the
        // exit handlers and stream buffers copied from the parent.
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(toChild[0]);
    // While the parent held this writing end, readLine would never see the end of the output.
    close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
    // A child that died must not end the test with SIGPIPE when it is written to.
    signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
    if (!ended_)
        kill();
    if (input_ >= 0)
        close(input_);
    close(output_);
}

void ChildProcess::writeLine(const std::string& line) {
    std::string text = line + "\n";
    if (write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("the child process takes no more input");
}

bool ChildProcess::readLine(std::string& line) {
    for (;;) {
        size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return true;
        }
        char buffer[4096];
        ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        // One read may bring part of a line or several: after "ab\ncd" the line is "ab" and "cd"
        // waits for the next call.
        buffered_.append(buffer, static_cast<size_t>(n));
    }
}

bool ChildProcess::lineWithin(int milliseconds) {
    // poll knows only the pipe and would miss a line that an earlier read already took out of it.
    if (buffered_.find('\n') != std::string::npos)
        return true;
    pollfd ready{output_, POLLIN, 0};
    return poll(&ready, 1, milliseconds) > 0;
}

void ChildProcess::kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
}

int ChildProcess::endBy(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

int ChildProcess::finish() {
    close(input_);
    // Keeps the destructor from closing the same descriptor number again.
    input_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace docreg::test
