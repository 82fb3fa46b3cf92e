// Scanning through SANE's test backend and recognising text with Tesseract, on raw pixel buffers without Qt: the
// devices found, a page in grey and in colour at the resolution asked, the progress, a cancel and an unknown
// scanner; the Russian words of a page, a blank page, and a buffer shorter than its page.
#include "capture/SaneScanner.h"
#include "capture/TextRecognition.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace docreg::test {
namespace {

using ::testing::Contains;
using ::testing::Field;
using ::testing::HasSubstr;

/// SANE reads its configuration once per process: a folder listing only the test backend, set before the first
/// call.
class SaneTestBackend : public ::testing::Environment {
public:
    void SetUp() override {
        std::ofstream(folder.path() / "dll.conf") << "test\n";
        setenv("SANE_CONFIG_DIR", folder.path().c_str(), 1);
    }
    TempDir folder;
};

const auto* const kSane = ::testing::AddGlobalTestEnvironment(new SaneTestBackend);

PageImage scan(const ScanSettings& settings, std::vector<int>* progress = nullptr) {
    std::atomic<bool> cancel{false};
    return SaneScanner::scanPage(
        settings, [&](int percent) { progress ? progress->push_back(percent) : void(); }, cancel);
}

TEST(SaneScannerTest, TheTestBackendIsFoundAndScansAPageInGreyAndInColourAtTheResolutionAsked) {
    EXPECT_THAT(SaneScanner::devices(), Contains(Field(&ScanDevice::name, "test:0")));
    struct Case {
        bool colour;
        int dotsPerInch;
    };
    std::vector<int> widths;
    for (const Case& c : {Case{false, 50}, Case{false, 100}, Case{true, 50}}) {
        SCOPED_TRACE(std::string(c.colour ? "colour" : "grey") + " at " + std::to_string(c.dotsPerInch));
        std::vector<int> progress;
        PageImage page = scan({"test:0", c.dotsPerInch, c.colour}, &progress);
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(page.colour, c.colour);
        EXPECT_EQ(page.pixels.size(), page.bytesPerLine() * size_t(page.height));
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 100);
        widths.push_back(page.width);
    }
    // Twice the resolution, twice the pixels across the same paper.
    EXPECT_NEAR(widths[1], 2 * widths[0], 2);
    EXPECT_EQ(widths[2], widths[0]);
}

TEST(SaneScannerTest, ACancelledScanGivesANullPageAndAnUnknownScannerIsNamedInTheError) {
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(SaneScanner::scanPage({"test:0", 50, false}, {}, cancel).isNull());
    try {
        scan({"нет-такого:0", 50, false});
        ADD_FAILURE() << "an unknown scanner scanned";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("Не удалось открыть сканер нет-такого:0"));
    }
}

/// A grey picture in the binary PGM form (P5, values up to 255).
PageImage readPgm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int most = 0;
    PageImage page;
    in >> magic >> page.width >> page.height >> most;
    in.get();
    if (magic != "P5" || most != 255)
        throw std::runtime_error(path + " is no 8-bit binary PGM");
    page.pixels.assign(std::istreambuf_iterator<char>(in), {});
    return page;
}

TEST(TextRecognitionTest, TheRussianWordsOfAPageAreRecognisedAndABlankPageHasNone) {
    PageImage letter = readPgm(DOCREG_CAPTURE_FIXTURES "/incoming-letter.pgm");
    ASSERT_EQ(letter.pixels.size(), letter.bytesPerLine() * size_t(letter.height));
    EXPECT_EQ(recognisedText(letter), "Входящее письмо");

    PageImage blank{letter.width, letter.height, false, std::vector<unsigned char>(letter.pixels.size(), 255)};
    EXPECT_EQ(recognisedText(blank), "");
    EXPECT_EQ(recognisedText(PageImage{}), "");
}

TEST(TextRecognitionTest, AColourPageIsReadAsItsGreyAndABufferShorterThanItsPageIsRefused) {
    PageImage letter = readPgm(DOCREG_CAPTURE_FIXTURES "/incoming-letter.pgm");
    PageImage colour{letter.width, letter.height, true, {}};
    for (unsigned char grey : letter.pixels)
        colour.pixels.insert(colour.pixels.end(), {grey, grey, grey});
    EXPECT_EQ(recognisedText(colour), "Входящее письмо");

    letter.pixels.resize(letter.pixels.size() - 1);
    EXPECT_THROW(recognisedText(letter), std::invalid_argument);
}

} // namespace
} // namespace docreg::test
