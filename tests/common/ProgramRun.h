// Running a program of the project from a test, as a user at a terminal would, without a shell in between.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace docreg::test {

struct ProgramRun {
    int exitCode;       ///< -1 when the program did not exit normally
    std::string output; ///< standard output and standard error together
};

/// Variables to set in a program's environment; an empty value removes the variable.
using EnvironmentChanges = std::map<std::string, std::string>;

/// Runs `arguments[0]` with the rest as its arguments, standard input empty, in the test's environment with
/// `environment` applied; waits for it to end.
ProgramRun runProgram(const std::vector<std::string>& arguments, const EnvironmentChanges& environment = {});

/// Runs it as runProgram does, but on a pseudo-terminal, as from a terminal window: its output arrives as a
/// terminal shows it (line ends as "\r\n"). Once it has shown `prompt` (when one is given), `typed` is typed.
ProgramRun runProgramOnTerminal(const std::vector<std::string>& arguments, const std::string& prompt = {},
                                const std::string& typed = {});

} // namespace docreg::test
