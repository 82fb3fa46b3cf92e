// Running a program of the project from a test, as a user at a terminal would, without a shell in between.
#pragma once

#include <string>
#include <vector>

namespace docreg::test {

struct ProgramRun {
    int exitCode;       ///< -1 when the program did not exit normally
    std::string output; ///< standard output and standard error together
};

/// Runs `arguments[0]` with the rest as its arguments, standard input empty; waits for it to end.
ProgramRun runProgram(const std::vector<std::string>& arguments);

/// Runs it as runProgram does, but on a pseudo-terminal, as from a terminal window: its output arrives as a
/// terminal shows it (line ends as "\r\n").
ProgramRun runProgramOnTerminal(const std::vector<std::string>& arguments);

} // namespace docreg::test
