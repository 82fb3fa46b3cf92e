// Report files read back with the system's unzip and poppler.
#include "tests/common/ReportFiles.h"

#include "tests/common/ProgramRun.h"

#include <gtest/gtest.h>

namespace docreg::test {

std::string zipMember(const std::filesystem::path& file, const std::string& member) {
    ProgramRun run = runProgram({"/usr/bin/unzip", "-p", file.string(), member});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

std::string pdfText(const std::filesystem::path& file, int page) {
    std::vector<std::string> arguments = {"/usr/bin/pdftotext", "-layout"};
    if (page > 0)
        arguments.insert(arguments.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    arguments.insert(arguments.end(), {file.string(), "-"});
    ProgramRun run = runProgram(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

} // namespace docreg::test
