// docreg's command line, run as a user runs it: --help and --version answer and exit without a window.
#include "tests/common/ProgramRun.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

/// Runs docreg where no window can open: no display, and a platform that does not exist.
ProgramRun runWithoutDisplay(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {
        "/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=no-such-platform", DOCREG_PROGRAM};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command);
}

TEST(DocregCommandLine, HelpAndVersionAnswerWithoutAWindowAndAnythingElseIsAUsageError) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        ::testing::Matcher<std::string> output;
    };
    const Case cases[] = {
        {{"--version"}, 0, "docreg " DOCREG_VERSION "\n"},
        {{"-v"}, 0, "docreg " DOCREG_VERSION "\n"},
        {{"--help"}, 0, AllOf(HasSubstr("Usage: "), HasSubstr("--version"), HasSubstr("options.ini"))},
        {{"-h"}, 0, HasSubstr("--help")},
        {{"--colour"}, 1, AllOf(StartsWith("docreg: Unknown option 'colour'."), HasSubstr("Usage: "))},
        {{"docs.mdb"}, 1, AllOf(StartsWith("docreg: Unexpected argument 'docs.mdb'."), HasSubstr("Usage: "))},
        {{"--version", "extra"}, 1, StartsWith("docreg: Unexpected argument 'extra'.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        ProgramRun run = runWithoutDisplay(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_THAT(run.output, c.output);
        EXPECT_THAT(run.output, Not(HasSubstr("platform plugin"))) << "no window was tried";
    }
}

} // namespace
} // namespace docreg::test
