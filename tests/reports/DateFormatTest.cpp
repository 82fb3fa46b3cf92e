// Date formats: the regional patterns the windows hand down and the C library's formats the tool reads, each as
// the text of a date and as a spreadsheet's number format; the patterns and conversions no format is made of.
#include "reports/DateFormat.h"

#include <gtest/gtest.h>

namespace docreg::test {
namespace {

const DateTime kFifthOfMarch{2026, 3, 5};

struct FormatCase {
    const char* format;
    DateTime date;
    const char* text;
    const char* spreadsheet;
};

/// `format`, read from the case's, writes the case's date as its text, at any time of day, and has its number format.
void expectWrites(const std::optional<DateFormat>& format, const FormatCase& c) {
    SCOPED_TRACE(c.format);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->text(c.date), c.text);
    EXPECT_EQ(format->text(DateTime{c.date.year, c.date.month, c.date.day, 17, 30, 5}), c.text)
        << "the time of day left out";
    EXPECT_EQ(format->spreadsheetFormat(), c.spreadsheet);
}

TEST(DateFormat, RegionalPatternsWriteTheirFields) {
    const FormatCase cases[] = {
        {"dd.MM.yyyy", kFifthOfMarch, "05.03.2026", "dd.mm.yyyy"}, // Russian
        {"M/d/yy", kFifthOfMarch, "3/5/26", "m/d/yy"},             // United States
        {"dd.MM.yy", {2005, 11, 23}, "23.11.05", "dd.mm.yy"},      // Germany: the year's last two digits
        {"yyyy-MM-dd", kFifthOfMarch, "2026-03-05", "yyyy-mm-dd"},
        {"d.M.yyyy", {2026, 12, 31}, "31.12.2026", "d.m.yyyy"}, // one digit only where the number has one
        {"dd.MM.yyyy", {987, 1, 2}, "02.01.0987", "dd.mm.yyyy"},
        // Quoted and other text as it is, quoted for the spreadsheet where it is more than punctuation.
        {"d.MM.yy 'г'.", kFifthOfMarch, "5.03.26 г.", "d.mm.yy \"г\"."},
        {"yyyy'年'M'月'd'日'", kFifthOfMarch, "2026年3月5日", "yyyy\"年\"m\"月\"d\"日\""},
        {"d\u200F/M\u200F/yyyy", kFifthOfMarch, "5\u200F/3\u200F/2026", "d\"\u200F\"/m\"\u200F\"/yyyy"},
        {"dd''MM 'o''clock'", kFifthOfMarch, "05'03 o'clock", "dd\"'\"mm \"o'clock\""},
        {"dd'\"'MM", kFifthOfMarch, "05\"03", "dd\\\"mm"},
    };
    for (const FormatCase& c : cases)
        expectWrites(DateFormat::ofPattern(c.format), c);
}

TEST(DateFormat, DigitsFromTheRegionsZero) {
    auto arabic = DateFormat::ofPattern("d/M/yyyy", U'\u0660');
    ASSERT_TRUE(arabic);
    EXPECT_EQ(arabic->text(kFifthOfMarch), "\u0665/\u0663/\u0662\u0660\u0662\u0666");
    EXPECT_EQ(arabic->spreadsheetFormat(), "d/m/yyyy") << "the spreadsheet program writes its own digits";
}

TEST(DateFormat, APatternWithOtherFieldsIsNoDateFormat) {
    for (const char* pattern :
         {"d MMM yyyy", "dddd, d MMMM yyyy", "dd.MM.yyyy HH:mm", "ddd", "yyy", "y", "dd.MM.yyyyy"})
        EXPECT_FALSE(DateFormat::ofPattern(pattern)) << pattern;
}

TEST(DateFormat, TheRussianFormatIsTheOfficesOwn) {
    EXPECT_EQ(DateFormat::russian().text({2026, 12, 22}), "22.12.2026");
    EXPECT_EQ(DateFormat::russian(), *DateFormat::ofPattern("dd.MM.yyyy"));
}

TEST(DateFormat, CLibraryFormats) {
    const FormatCase cases[] = {
        {"%d.%m.%Y", kFifthOfMarch, "05.03.2026", "dd.mm.yyyy"}, // ru_RU, de_DE
        {"%m/%d/%Y", kFifthOfMarch, "03/05/2026", "mm/dd/yyyy"}, // en_US
        {"%d/%m/%y", kFifthOfMarch, "05/03/26", "dd/mm/yy"},     // en_GB
        {"%D", kFifthOfMarch, "03/05/26", "mm/dd/yy"},
        {"%F", kFifthOfMarch, "2026-03-05", "yyyy-mm-dd"},
        {"(%F)", kFifthOfMarch, "(2026-03-05)", "\"(\"yyyy-mm-dd\")\""},
        {"%Y年%m月%d日", kFifthOfMarch, "2026年03月05日", "yyyy\"年\"mm\"月\"dd\"日\""}, // ja_JP
        {"%e.%-m.%y", kFifthOfMarch, "5.3.26", "d.m.yy"},
        {"%-d%%", kFifthOfMarch, "5%", "d\"%\""},
    };
    for (const FormatCase& c : cases)
        expectWrites(DateFormat::ofStrftime(c.format), c);
    EXPECT_EQ(*DateFormat::ofStrftime("%d.%m.%Y"), DateFormat::russian());
}

TEST(DateFormat, ACLibraryFormatWithOtherConversionsIsNoDateFormat) {
    for (const char* format : {"%b %d %Y", "%A, %d.%m.%Y", "%x", "%Ey", "%d.%m.%Y %H:%M", "%d.%m.%", "%-", "%-D"})
        EXPECT_FALSE(DateFormat::ofStrftime(format)) << format;
}

} // namespace
} // namespace docreg::test
