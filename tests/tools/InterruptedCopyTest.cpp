// docreg-db copy stopped halfway: by SIGINT or SIGTERM it removes its unfinished file and journal on the way out;
// killed outright it cannot, and the next run to the same target removes what was left.
#include "tests/common/ChildProcess.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/TestDatabase.h"
#include "tests/tools/LargeDatabase.h"
#include "tests/tools/ToolRun.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

/// Waits until the copy's unfinished file is there and has grown past its first pages: the copy is halfway.
bool copyUnderWay(const std::filesystem::path& dir) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::error_code error;
            if (entry.path().filename().string().starts_with("copy.db.part-") &&
                std::filesystem::file_size(entry.path(), error) > (1 << 20))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(InterruptedCopy, LeavesNoUnfinishedFileAndALaterRunRemovesWhatAKilledOneLeft) {
    TempDir dir;
    std::filesystem::path source = largeDatabase(dir.path(), 300000);
    std::filesystem::path target = dir.path() / "copy.db";
    const std::vector<std::string> copy = {DOCREG_DB_TOOL, "copy", source.string(), target.string()};
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        ChildProcess run(copy);
        ASSERT_TRUE(copyUnderWay(dir.path()));
        EXPECT_EQ(run.endBy(signal), signal);
        EXPECT_THAT(filesIn(dir.path()), ElementsAre("large.db"));
    }

    {
        ChildProcess killed(copy);
        ASSERT_TRUE(copyUnderWay(dir.path()));
        killed.kill();
    }
    // The unfinished file is left beside the source, with its journal if the kill came inside a transaction.
    std::vector<std::string> left = filesIn(dir.path());
    std::erase(left, "large.db");
    ASSERT_THAT(left.size(), ::testing::AllOf(::testing::Ge(1u), ::testing::Le(2u))) << ::testing::PrintToString(left);
    std::sort(left.begin(), left.end());
    EXPECT_TRUE(left[0].starts_with("copy.db.part-")) << left[0];
    if (left.size() == 2) {
        EXPECT_EQ(left[1], left[0] + "-journal");
    }

    ProgramRun again = runProgram(copy);
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_THAT(filesIn(dir.path()), UnorderedElementsAre("large.db", "copy.db"));
}

} // namespace
} // namespace docreg::test
