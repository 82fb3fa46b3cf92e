// options.ini reading: the Windows profile rules, and the long default string surviving a round trip.
#include "store/IniFile.h"
#include "db/ConnectionString.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/OrdinaryUser.h"
#include "tests/common/TestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>

namespace docreg {
namespace {

// Each test gets its own folder, and write() puts options.ini there for the reader to find.
class IniFileTest : public ::testing::Test {
protected:
    // Binary mode keeps \n and \r\n as the case spells them. The path is the same on each call, so
    // a new text replaces the last one; the unnamed stream is closed before the path is returned.
    std::filesystem::path write(const std::string& content) {
        auto file = dir_.path() / "options.ini";
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    test::TempDir dir_;
};

// The expected value tells two outcomes apart: an empty string for a key with nothing after the
// sign, and no value when the section or key is missing.
TEST_F(IniFileTest, WindowsProfileRules) {
    struct Case {
        const char* name;
        std::string content;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"plain", "[Options]\nConnectionString=abc\n", "abc"},
        {"section and key case", "[oPTIONS]\nconnectionstring=abc\n", "abc"},
        {"blanks trimmed", "  [ Options ]  \n  ConnectionString  =   a b c  \n", "a b c"},
        {"CRLF", "[Options]\r\nConnectionString=abc\r\n", "abc"},
        {"byte-order mark", "\xEF\xBB\xBF[Options]\nConnectionString=abc\n", "abc"},
        {"enclosing quotes removed", "[Options]\nConnectionString=\"a;b\"\n", "a;b"},
        {"inner quotes kept", "[Options]\nConnectionString=Password=\"\";X=1\n", "Password=\"\";X=1"},
        {"semicolon after blank is text", "[Options]\nConnectionString=a ;b\n", "a ;b"},
        {"first match wins", "[Options]\nConnectionString=one\nConnectionString=two\n", "one"},
        {"other section ignored", "[Other]\nConnectionString=no\n[Options]\nConnectionString=yes\n", "yes"},
        {"comment line", "[Options]\n;ConnectionString=no\nConnectionString=yes\n", "yes"},
        {"no final newline", "[Options]\nConnectionString=abc", "abc"},
        {"empty value", "[Options]\nConnectionString=\n", ""},
        {"missing section", "[Other]\nConnectionString=abc\n", std::nullopt},
        {"missing key", "[Options]\nOther=abc\n", std::nullopt},
        {"key in a later section only", "[Options]\n[Other]\nConnectionString=abc\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readIniString(write(c.content), "Options", "ConnectionString"), c.expected) << c.name;
}

/// The text in UTF-16 with its byte-order mark, as Notepad's "Unicode" (little-endian) and "Unicode big endian" save
/// it.
std::string utf16(const std::u16string& text, bool bigEndian) {
    // The mark itself comes in the chosen byte order, which is how a reader can tell the two
    // apart.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Writes each 16-bit unit as two bytes. The letter с, U+0441, becomes 04 41 in big-endian
    // order and 41 04 in little-endian.
    for (char16_t unit : text) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// In the last check U+1F4C4 is stored as the pair D83D DCC4 and must come back as one character.
// The literal is broken off before the c because c is a hex digit and would otherwise be read as
// part of \xD800.
TEST_F(IniFileTest, Utf16WithItsByteOrderMarkReadsAsTheSameText) {
    // The Cyrillic words matter: with Latin letters alone, a reader that merely dropped the zero
    // bytes would pass.
    const std::u16string text = u"[Options]\r\nConnectionString=Provider=PostgreSQL;Server=сервер;User ID=клерк\r\n";
    const std::string expected = "Provider=PostgreSQL;Server=сервер;User ID=клерк";
    for (bool bigEndian : {false, true})
        EXPECT_EQ(readIniString(write(utf16(text, bigEndian)), "Options", "ConnectionString"), expected)
            << (bigEndian ? "big-endian" : "little-endian");
    // A character beyond the basic plane travels as a surrogate pair; a lone surrogate reads as U+FFFD.
    EXPECT_EQ(readIniString(write(utf16(u"[Options]\nConnectionString=a\U0001F4C4b\xD800"
                                        u"c",
                                        false)),
                            "Options", "ConnectionString"),
              "a\U0001F4C4b\uFFFDc");
}

TEST_F(IniFileTest, AValueHoldingANulIsAnErrorNamingTheFile) {
    using namespace std::string_literals;
    // The s suffix keeps the whole literal. As a plain C string it would end at the NUL, and the
    // file would hold an ordinary value.
    auto file = write("[Options]\nConnectionString=Data Source=docs.mdb\0.old\n"s);
    EXPECT_EQ(test::errorMessage([&] { readIniString(file, "Options", "ConnectionString"); }),
              "The value of ConnectionString in '" + file.string() +
                  "' holds a NUL character; save the file again as plain text.");
    // A NUL elsewhere in the file is no concern of this value.
    EXPECT_EQ(readIniString(write("[Other]\nX=\0\n[Options]\nConnectionString=abc\n"s), "Options", "ConnectionString"),
              "abc");
}

TEST_F(IniFileTest, AFileThatExistsButCannotBeReadIsAnErrorNamingIt) {
    // A folder takes the name of the file, so the path exists but has no text to read.
    auto folder = dir_.path() / "options.ini";
    std::filesystem::create_directory(folder);
    EXPECT_EQ(test::errorMessage([&] { readIniString(folder, "Options", "ConnectionString"); }),
              "The configuration file '" + folder.string() + "' cannot be read: it is a folder.");
    // Clears the name, so that write() can create a real file there.
    std::filesystem::remove(folder);

    auto file = write("[Options]\nConnectionString=abc\n");
    // The ordinary user must be able to get into the folder, so that the refusal comes from the
    // file's own permissions.
    test::openToEveryone(dir_.path());
    std::filesystem::permissions(file, std::filesystem::perms::none);
    // Read as an ordinary user because root is not held back by permission bits, and tests may run
    // as root.
    EXPECT_EQ(test::errorMessageAsOrdinaryUser([&] { readIniString(file, "Options", "ConnectionString"); }),
              "The configuration file '" + file.string() + "' cannot be read: Permission denied.");
}

TEST_F(IniFileTest, AnEmptyFileHoldsNoValue) {
    EXPECT_EQ(readIniString(write(""), "Options", "ConnectionString"), std::nullopt);
}

TEST_F(IniFileTest, MissingFileGivesNothing) {
    EXPECT_EQ(readIniString(dir_.path() / "absent.ini", "Options", "ConnectionString"), std::nullopt);
}

TEST_F(IniFileTest, DefaultStringLongerThanTwoHundredCharactersRoundTrips) {
    // Keeps the test meaningful: should the default ever shrink to 200 bytes or fewer, this fails
    // instead of quietly checking a short value.
    ASSERT_GT(defaultConnectionString().size(), 200u);
    auto file = write("[Options]\r\nConnectionString=" + defaultConnectionString() + "\r\n");
    // The whole string must return unchanged, so neither a length limit nor the trimming of blanks
    // and quotes may touch it.
    EXPECT_EQ(readIniString(file, "Options", "ConnectionString"), defaultConnectionString());
}

} // namespace
} // namespace docreg
