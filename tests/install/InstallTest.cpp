// `cmake --install` into a folder of the test's own: the two programs, the desktop entry, the AppStream
// metainfo and the icon in every size, each where a desktop looks for it, the entry and metainfo valid, and the
// old format's reader loaded by the database tool alone.
#include "tests/common/ProgramRun.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <array>
#include <fstream>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;

const std::string kAppId = DOCREG_APP_ID;

// gtest builds a new fixture object for each test, so the install runs once per test, into that
// test's own prefix.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramRun run = runProgram({DOCREG_CMAKE, "--install", DOCREG_BUILD_DIR, "--prefix", prefix.path().string()});
        // A fatal failure in SetUp makes gtest skip the test body, so a failed install is reported
        // once with its output and not again as missing files.
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }

    // The path must be relative: joined with an absolute one, operator/ would drop the prefix and
    // look at the system's own files.
    std::filesystem::path installed(const std::string& path) const { return prefix.path() / path; }

    TempDir prefix;
};

/// The width and height a PNG file's header gives.
std::array<uint32_t, 2> pngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Enough for the 8-byte signature, the first chunk's length and type (4 bytes each), then the
    // width at offset 16 and the height at 20. Zeroed, so a short file still gives defined
    // numbers.
    std::array<unsigned char, 24> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    // Most significant byte first: 00 00 01 00 reads as 256. Each byte is widened before its
    // shift, as a plain int could overflow at 24 bits.
    auto bigEndian = [&](size_t at) {
        return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 |
               uint32_t(header[at + 3]);
    };
    // A file shorter than the header leaves the stream failed, which this catches too. EXPECT,
    // since gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(in && std::string(header.begin() + 1, header.begin() + 4) == "PNG") << file;
    return {bigEndian(16), bigEndian(20)};
}

TEST_F(InstallTest, PutsTheProgramsTheEntryTheMetainfoAndTheIconsWhereADesktopLooks) {
    for (std::string program : {"bin/docreg", "bin/docreg-db"}) {
        auto status = std::filesystem::status(installed(program));
        EXPECT_TRUE(std::filesystem::is_regular_file(status)) << program;
        EXPECT_NE(status.permissions() & std::filesystem::perms::others_exec, std::filesystem::perms::none) << program;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(installed("share/applications/" + kAppId + ".desktop")));
    EXPECT_TRUE(std::filesystem::is_regular_file(installed("share/metainfo/" + kAppId + ".metainfo.xml")));
    EXPECT_TRUE(std::filesystem::is_regular_file(installed("share/icons/hicolor/scalable/apps/" + kAppId + ".svg")));
    for (uint32_t size : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
        std::string dir = std::to_string(size) + "x" + std::to_string(size);
        auto png = installed("share/icons/hicolor/" + dir + "/apps/" + kAppId + ".png");
        // Stops here when an icon is missing, before pngSize tries to open it.
        ASSERT_TRUE(std::filesystem::is_regular_file(png)) << dir;
        // The parentheses keep the commas of the array type and its braces from splitting the
        // macro's arguments.
        EXPECT_EQ(pngSize(png), (std::array<uint32_t, 2>{size, size})) << dir;
    }
}

TEST_F(InstallTest, TheDesktopEntryAndTheMetainfoPassTheirValidators) {
    std::string entry = installed("share/applications/" + kAppId + ".desktop").string();
    ProgramRun desktop = runProgram({"/usr/bin/desktop-file-validate", entry});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output;
    EXPECT_EQ(desktop.output, "") << "not even a hint";

    std::string metainfo = installed("share/metainfo/" + kAppId + ".metainfo.xml").string();
    // Without network access the result does not hang on whether the addresses in the metainfo can
    // be reached.
    ProgramRun appstream = runProgram({"/usr/bin/appstreamcli", "validate", "--no-net", "--pedantic", metainfo});
    EXPECT_EQ(appstream.exitCode, 0) << appstream.output;
    // "successful." with nothing after it: no warning, no hint, not even a pedantic one.
    EXPECT_THAT(appstream.output, HasSubstr("Validation was successful.")) << appstream.output;
}

TEST_F(InstallTest, TheInstalledProgramsTellTheirVersion) {
    for (std::string program : {"docreg", "docreg-db"}) {
        ProgramRun run = runProgram({installed("bin/" + program).string(), "--version"});
        EXPECT_EQ(run.exitCode, 0) << program;
        EXPECT_EQ(run.output, program + " " DOCREG_VERSION "\n");
    }
}

TEST_F(InstallTest, OnlyTheDatabaseToolLoadsTheJetReader) {
    auto needsLibmdb = [&](const std::string& program) {
        ProgramRun run = runProgram({"/usr/bin/readelf", "--dynamic", installed("bin/" + program).string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // Guards the answer below: if readelf listed no libraries at all, the search would find no
        // libmdb and the check on docreg would pass without proving anything.
        EXPECT_THAT(run.output, HasSubstr("(NEEDED)")) << program;
        return run.output.find("libmdb") != std::string::npos;
    };
    EXPECT_FALSE(needsLibmdb("docreg")) << "the program opens no Jet file";
    EXPECT_TRUE(needsLibmdb("docreg-db")) << "the tool imports them";
}

} // namespace
} // namespace docreg::test
