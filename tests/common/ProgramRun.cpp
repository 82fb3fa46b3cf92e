// Running a program with its output captured through a pipe or a pseudo-terminal.
#include "tests/common/ProgramRun.h"

#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace docreg::test {

namespace {

// Starts a child process, gathers all it prints into one string and reaps it. Both entry points
// build the argument array before forking, so that the child has little left to do but exec, and
// then hand the parent's end of the pipe or terminal to collect. The pointer arrays borrow the
// characters of the strings they are made from, so those strings must stay alive and unchanged
// until the exec.
std::vector<char*> argumentVector(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

/// Reads `fd` to its end (a pseudo-terminal ends with EIO once the program has closed it) and waits for `child`.
ProgramRun collect(int fd, pid_t child) {
    ProgramRun run{-1, {}};
    char buffer[4096];
    // Reading comes before waitpid: a child that has filled the pipe blocks until someone reads,
    // so waiting first could hang both processes.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<size_t>(n));
    close(fd);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

/// The test's own environment with `changes` applied, as "NAME=value" texts.
std::vector<std::string> changedEnvironment(const EnvironmentChanges& changes) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        std::string text = *variable;
        // The inherited entry is dropped for every name in `changes`, so a replaced variable does
        // not appear twice and one with an empty value is gone.
        if (!changes.contains(text.substr(0, text.find('='))))
            variables.push_back(std::move(text));
    }
    for (const auto& [name, value] : changes)
        if (!value.empty())
            variables.push_back(name + "=" + value);
    return variables;
}

} // namespace

ProgramRun runProgramOnTerminal(const std::vector<std::string>& arguments, const std::string& prompt,
                                const std::string& typed) {
    std::vector<char*> argv = argumentVector(arguments);
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
        throw std::runtime_error("cannot start " + arguments.at(0) + " on a terminal");
    if (child == 0) {
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and stream buffers
        // that the child copied from the test.
        _exit(127);
    }
    std::string shown;
    if (!prompt.empty()) {
        char buffer[4096];
        // The prompt may arrive split over several reads, so the search runs over all text so far
        // and not over the latest piece.
        for (ssize_t n; shown.find(prompt) == std::string::npos && (n = read(terminal, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, static_cast<size_t>(n));
        if (write(terminal, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
            throw std::runtime_error("cannot type at the terminal of " + arguments.at(0));
    }
    ProgramRun run = collect(terminal, child);
    // What was read while waiting for the prompt is gone from the terminal, so collect cannot see
    // it and it is put back in front.
    run.output.insert(0, shown);
    return run;
}

ProgramRun runProgram(const std::vector<std::string>& arguments, const EnvironmentChanges& environment) {
    std::vector<char*> argv = argumentVector(arguments);
    std::vector<std::string> variables = changedEnvironment(environment);
    std::vector<char*> envp = argumentVector(variables);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("cannot make a pipe");
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("cannot start " + arguments.at(0));
    if (child == 0) {
        int input = open("/dev/null", O_RDONLY);
        dup2(input, STDIN_FILENO);
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent's copy of the write end has to go: read reports the end only when no write end is
    // open, and collect would otherwise never return.
    close(pipeEnds[1]);
    return collect(pipeEnds[0], child);
}

} // namespace docreg::test
