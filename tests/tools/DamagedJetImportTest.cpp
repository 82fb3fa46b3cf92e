// docreg-db import of damaged copies of the public Jet files: bytes changed, the file cut short as by an incomplete
// copy, and the damage that makes libmdb print a warning without end. Each ends at once in one message naming the
// file, and nothing is left beside it.
#include "tests/common/ProgramRun.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;

const std::filesystem::path kFixtures = DOCREG_JET_FIXTURES;

std::string fixture(const std::string& name) {
    return fileBytes(kFixtures / name);
}

TEST(DamagedJetImport, EndsInOneMessageNamingTheFileAndLeavesNothing) {
    struct Case {
        std::string what;
        std::string bytes;
        std::string message; ///< FILE stands for the damaged file's path
    };
    std::string changed = fixture("nwind.mdb");
    changed[157722] = 49;
    std::string flooding = fixture("DateTestDatabase.mdb");
    flooding[71838] = static_cast<char>(0x90);
    const Case cases[] = {
        {"a byte changed in a table's definition", changed, "The table \"Customers\" of 'FILE' cannot be read"},
        {"cut short", fixture("nwind.mdb").substr(0, 64 << 10), "The table \"Order Details\" of 'FILE' cannot be read"},
        {"a byte changed that makes libmdb warn without end", flooding,
         "'FILE' cannot be read, the file is probably damaged: the reader printed more than 1 MiB of warnings, the "
         "first \"Warning: mdb_col_to_string called on unsupported data type 0.\" (while reading its list of tables)"},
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
        EXPECT_EQ(run.output, "docreg-db: " + message + "\n");
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            left.push_back(entry.path().filename().string());
        EXPECT_THAT(left, ElementsAre("docs.mdb"));
    }
}

} // namespace
} // namespace docreg::test
