// options.ini reading: the Windows profile rules, and the long default string surviving a round trip.
#include "store/IniFile.h"
#include "db/ConnectionString.h"
#include "tests/common/TestDatabase.h"

#include <gtest/gtest.h>

#include <fstream>

namespace docreg {
namespace {

class IniFileTest : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& content) {
        auto file = dir_.path() / "options.ini";
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    test::TempDir dir_;
};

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

TEST_F(IniFileTest, MissingFileGivesNothing) {
    EXPECT_EQ(readIniString(dir_.path() / "absent.ini", "Options", "ConnectionString"), std::nullopt);
}

TEST_F(IniFileTest, DefaultStringLongerThanTwoHundredCharactersRoundTrips) {
    ASSERT_GT(defaultConnectionString().size(), 200u);
    auto file = write("[Options]\r\nConnectionString=" + defaultConnectionString() + "\r\n");
    EXPECT_EQ(readIniString(file, "Options", "ConnectionString"), defaultConnectionString());
}

} // namespace
} // namespace docreg
