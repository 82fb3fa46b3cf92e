// docreg-db import of damaged copies of the public Jet files: a byte changed, the file cut short as by an incomplete
// copy, and cut where libmdb prints a warning without end or takes memory without end. Each ends at once in one message
// naming the file, and nothing is left beside it.
#include "tests/common/ProgramRun.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <fstream>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;

const std::filesystem::path kFixtures = DOCREG_JET_FIXTURES;

std::string fixture(const std::string& name) {
    return fileBytes(kFixtures / name);
}

TEST(DamagedJetImport, EndsInOneMessageNamingTheFileAndLeavesNothing) {
    struct Case {
        std::string what;
        std::string bytes;
        /// FILE stands for the damaged file's path. Where libmdb fails, whether its warnings or its memory pass
        /// their bound first depends on the run: the message is one of the reader's faults, ending in what was read.
        std::string message;
    };
    const std::string fault = "'FILE' cannot be read, the file is probably damaged: ";
    std::string changed = fixture("nwind.mdb");
    changed[157722] = 49;
    const Case cases[] = {
        {"a byte changed in a table's definition", changed, "The table \"Customers\" of 'FILE' cannot be read"},
        {"cut short", fixture("nwind.mdb").substr(0, 64 << 10), "The table \"Order Details\" of 'FILE' cannot be read"},
        {"cut where libmdb warns without end", fixture("nwind.mdb").substr(0, 1507328), fault},
        {"cut where libmdb takes memory without end", fixture("nwind.mdb").substr(0, 1523712), fault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::filesystem::path file = dir.path() / "docs.mdb";
        std::ofstream(file, std::ios::binary) << c.bytes;
        auto started = std::chrono::steady_clock::now();
        ProgramRun run = runProgram({DOCREG_DB_TOOL, "import", file.string(), (dir.path() / "docs.sqlite").string()});
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        std::string message = c.message;
        message.replace(message.find("FILE"), 4, file.string());
        EXPECT_EQ(run.exitCode, 1);
        if (c.message == fault) {
            EXPECT_THAT(run.output, StartsWith("docreg-db: " + message));
            EXPECT_THAT(run.output, EndsWith(" (while reading its list of tables)\n"));
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1);
            EXPECT_LT(run.output.size(), 600u);
        } else {
            EXPECT_EQ(run.output, "docreg-db: " + message + "\n");
        }
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            left.push_back(entry.path().filename().string());
        EXPECT_THAT(left, ElementsAre("docs.mdb"));
    }
}

} // namespace
} // namespace docreg::test
