// docreg-db report and export on each engine, run as a user runs them: the tables on the terminal, the CSV and
// XLSX files they write, an older database refused until upgraded, and their refusals.
#include "reports/Report.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/OlderSchema.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/ReportData.h"
#include "tests/common/ReportFiles.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

/// The tool runs on today's date; every control date of the data set has passed by then.
class ReportToolTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // The latest control date is 01.04.2026 and the tests expect it to be overdue, so a
        // machine with its clock set earlier fails here with the reason. The parentheses around
        // the date keep its commas from splitting the macro's arguments.
        ASSERT_GT(DateTime::today(), (DateTime{2026, 4, 1})) << "the data set's dates must lie in the past";
        database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
        // Local to SetUp, so this connection is closed before the tool opens the database.
        auto connection = database->connect();
        seedReportData(*connection);
        seedReportCardFields(*connection);
    }

    /// docreg-db with `words`, then the test's database.
    ProgramRun run(std::vector<std::string> words, const TestDatabase* on = nullptr) {
        words.insert(words.begin(), DOCREG_DB_TOOL);
        // A null `on` means the fixture's database; the older-schema test passes its own.
        for (const std::string& argument : (on ? *on : *database).toolArguments())
            words.push_back(argument);
        return runProgram(words);
    }

    // Output files go into the database's folder, by full path, so the tool's working directory
    // does not matter.
    std::string out(const char* name) const { return (database->dir() / name).string(); }

    std::unique_ptr<DocumentDatabase> database;
};

TEST_P(ReportToolTest, OverdueOnTheTerminal) {
    ProgramRun report = run({"report", "overdue"});
    ASSERT_EQ(report.exitCode, 0) << report.output;
    DateTime today = DateTime::today();
    // Worked out from today's date, so the expected number grows with the calendar: on 11.04.2026
    // a control date of 01.04.2026 gives 10.
    auto days = [&](DateTime control) { return std::to_string(today.dayNumber() - control.dayNumber()); };
    std::istringstream lines(report.output);
    std::vector<std::string> table;
    for (std::string line; std::getline(lines, line);)
        table.push_back(line);
    ASSERT_EQ(table.size(), 9u) << report.output;
    EXPECT_EQ(table[0], "Просроченные документы на " + DateFormat::russian().text(today));
    EXPECT_THAT(table[2], ::testing::StartsWith("Реестр     Номер  Дата контроля  Тема             Отправитель"));
    // Oldest first; the days right-aligned under their title.
    EXPECT_THAT(table[4], ::testing::MatchesRegex("Входящие +1  10\\.02\\.2026 +Просрочен давно +ООО «Вектор» +Иванов "
                                                  "И\\. П\\., Сидоров В\\. В\\. +" +
                                                  days({2026, 2, 10}) + " +Вх-2026/0001"));
    // Shares its control date with the incoming document above it; the incoming one comes first.
    EXPECT_THAT(table[5], HasSubstr("Исходящие      1  10.02.2026     Ответ просрочен"));
    EXPECT_THAT(table[6], HasSubstr("Входящие       2  11.03.2026     Просрочен вчера"));
    EXPECT_THAT(table[7], HasSubstr("Входящие       3  12.03.2026     Срок сегодня"));
    EXPECT_THAT(table[8], HasSubstr("Исходящие      2  01.04.2026     Ответ в срок"));
    // The days end the line: this document has no index to print after them, and no blanks may
    // trail.
    EXPECT_THAT(table[8], ::testing::EndsWith(" " + days({2026, 4, 1})));
}

TEST_P(ReportToolTest, LoadOverAPeriodIntoACsvFile) {
    // The two bounds are written differently on purpose of the check: day first with dots, and
    // year first with hyphens; both must be read.
    ProgramRun report = run({"report", "load", "--from", "01.03.2026", "--to", "2026-03-31", "--csv", out("load.csv")});
    ASSERT_EQ(report.exitCode, 0) << report.output;
    // Five rows are the four people and the total; the heading is not counted.
    EXPECT_EQ(report.output, "Wrote 5 rows to " + out("load.csv") + "\n");
    // The whole file is compared: the UTF-8 byte order mark, semicolons between cells and CRLF
    // after each line. A person with nothing assigned still has a row of zeros, and the last row
    // adds up the columns: 0+2+2+1 is 5, 0+2+1+1 is 4, 0+1+1+2 is 4.
    EXPECT_EQ(fileBytes(out("load.csv")), "\xEF\xBB\xBF"
                                          "Исполнитель;Открытые поручения;Из них по просроченным документам;"
                                          "Выполнено за период\r\n"
                                          "Белова Е. Н.;0;0;0\r\n"
                                          "Иванов И. П.;2;2;1\r\n"
                                          "Петрова А. С.;2;1;1\r\n"
                                          "Сидоров В. В.;1;1;2\r\n"
                                          "Итого;5;4;4\r\n");
}

TEST_P(ReportToolTest, OverdueIntoAnXlsxFile) {
    ProgramRun report = run({"report", "overdue", "--xlsx", out("overdue.xlsx")});
    ASSERT_EQ(report.exitCode, 0) << report.output;
    // Here the five rows are the overdue documents themselves, with no total.
    EXPECT_EQ(report.output, "Wrote 5 rows to " + out("overdue.xlsx") + "\n");
    // An XLSX file is a ZIP archive of XML parts, so the cells are looked up as text in the part
    // that holds the sheet.
    std::string sheet = zipMember(out("overdue.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_THAT(sheet, HasSubstr("<c r=\"F2\" t=\"inlineStr\"><is><t>Иванов И. П., Сидоров В. В.</t></is></c>"));
    // Row 6 is the fifth document, as row 1 holds the titles. The cell keeps a day count from
    // 30.12.1899: 01.01.2026 is 46023, and 31+28+31 days more make 46113.
    EXPECT_THAT(sheet, HasSubstr("<c r=\"C6\" s=\"2\"><v>46113</v></c>")) << "01.04.2026 as a date";
    EXPECT_THAT(sheet, HasSubstr("<c r=\"H2\" t=\"inlineStr\"><is><t>Вх-2026/0001</t></is></c>"));
    // The filter spans the eight columns and all six rows, titles included.
    EXPECT_THAT(sheet, HasSubstr("<autoFilter ref=\"A1:H6\"/>"));
}

TEST_P(ReportToolTest, ExportsARegisterAsItsGridShowsIt) {
    // Five incoming documents are seeded and one of them is done, so four are written.
    ProgramRun exported = run({"export", "incoming", "--not-done", "--csv", out("incoming.csv")});
    ASSERT_EQ(exported.exitCode, 0) << exported.output;
    EXPECT_EQ(exported.output,
              "Exported 4 not-done documents of the incoming register to " + out("incoming.csv") + "\n");
    // The grid's columns as they always were, then the card's.
    std::string csv = fileBytes(out("incoming.csv"));
    EXPECT_THAT(csv, StartsWith("\xEF\xBB\xBF"
                                "Номер;Дата контроля;Дата;Тема;Носитель;Тип документа;Отправитель;Местонахождение;"
                                "На исходящее;Рег. индекс;"));
    EXPECT_THAT(csv, HasSubstr("\r\n1;10.02.2026;01.02.2026;Просрочен давно;Бумага;Письмо;ООО «Вектор»;Архив;Исх. 5;"
                               "Вх-2026/0001;"));
    // Empty fields keep their separators, so later cells stay under their own titles.
    EXPECT_THAT(csv, HasSubstr("\r\n2;11.03.2026;;Просрочен вчера;;;;;;;"));
    EXPECT_THAT(csv, HasSubstr("\r\n5;;;Без срока;;;;;;;"));
    // Neither a title nor a cell may hold this word, so the check covers the whole file.
    EXPECT_THAT(csv, Not(HasSubstr("Выполнен")));

    // Without --not-done the register is exported whole, and the message drops the words
    // "not-done".
    exported = run({"export", "outgoing", "--xlsx", out("outgoing.xlsx")});
    ASSERT_EQ(exported.exitCode, 0) << exported.output;
    EXPECT_THAT(exported.output, HasSubstr("Exported 2 documents of the outgoing register"));
    std::string sheet = zipMember(out("outgoing.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_THAT(sheet, HasSubstr("<c r=\"I1\" s=\"1\" t=\"inlineStr\"><is><t>На входящее</t></is></c>"));
    // The number of the linked incoming document is written as a number, not as an inline string.
    EXPECT_THAT(sheet, HasSubstr("<c r=\"I2\"><v>1</v></c>"));
    // The second outgoing document has no such link, and its empty cell is left out of the sheet
    // altogether.
    EXPECT_THAT(sheet, Not(HasSubstr("r=\"I3\"")));
    EXPECT_THAT(zipMember(out("outgoing.xlsx"), "xl/workbook.xml"), HasSubstr("<sheet name=\"Исходящие\""));
}

TEST_P(ReportToolTest, EveryExportCarriesTheIndexAndTheCardsFieldsByName) {
    // The two registers have different card columns: the incoming one adds the sender's number and
    // date and a count of enclosed sheets, the outgoing one the addressee. Each is therefore
    // compared with its own list, in order.
    const std::vector<std::string> incomingCard = {"Рег. индекс",       "Исх. № отправителя", "Исх. дата отправителя",
                                                   "Листов приложений", "Подписал",           "Листов",
                                                   "Приложений",        "Гриф доступа",       "Дело по номенклатуре",
                                                   "Резолюция",         "Автор резолюции",    "Дата резолюции",
                                                   "Контролёр"};
    const std::vector<std::string> outgoingCard = {
        "Рег. индекс",          "Адресат",   "Подписал",        "Листов",         "Приложений", "Гриф доступа",
        "Дело по номенклатуре", "Резолюция", "Автор резолюции", "Дата резолюции", "Контролёр"};
    struct Case {
        const char* side;
        const char* format;
        // A reference to one of the two lists above, which must outlive the cases.
        const std::vector<std::string>& titles;
        std::vector<std::string> first; ///< document 1's cells after the grid's
    };
    // The dates as a spreadsheet keeps them: days since 30.12.1899 in the XLSX, the date's text in the CSV.
    const Case cases[] = {
        {"incoming",
         "--csv",
         incomingCard,
         {"Вх-2026/0001", "12/345", "28.01.2026", "5", "Петров П. П.", "3", "2", "Для служебного пользования", "01-12",
          "В работу; ответ — к 10.02", "Иванов И. П.", "02.02.2026", "Петрова А. С."}},
        {"incoming",
         "--xlsx",
         incomingCard,
         {"Вх-2026/0001", "12/345", "46050", "5", "Петров П. П.", "3", "2", "Для служебного пользования", "01-12",
          "В работу; ответ — к 10.02", "Иванов И. П.", "46055", "Петрова А. С."}},
        {"outgoing",
         "--csv",
         outgoingCard,
         {"1-исх", "ООО «Ромашка»", "Сидоров В. В.", "1", "0", "", "01-12", "", "", "", "Сидоров В. В."}},
        {"outgoing",
         "--xlsx",
         outgoingCard,
         {"1-исх", "ООО «Ромашка»", "Сидоров В. В.", "1", "0", "", "01-12", "", "", "", "Сидоров В. В."}},
    };
    const size_t gridColumns = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.side) + " " + c.format);
        bool csv = std::string(c.format) == "--csv";
        // Both registers use the same two names, so the outgoing export has to replace the file
        // the incoming one left.
        std::string file = out(csv ? "export.csv" : "export.xlsx");
        ProgramRun exported = run({"export", c.side, c.format, file});
        ASSERT_EQ(exported.exitCode, 0) << exported.output;
        std::vector<std::vector<std::string>> rows = csv ? csvRows(file) : xlsxRows(file);
        // The title row plus five incoming or two outgoing documents; this also makes rows[1] and
        // rows[2] below exist.
        ASSERT_EQ(rows.size(), std::string(c.side) == "incoming" ? 6u : 3u);
        // The lower of the two sizes keeps the iterator inside a row that came out too short: the
        // titles are then an empty list and the comparison fails instead of reading past the end.
        std::vector<std::string> titles(rows[0].begin() + std::min(gridColumns, rows[0].size()), rows[0].end());
        EXPECT_EQ(titles, c.titles);
        std::vector<std::string> first = rows[1];
        EXPECT_EQ(first[0], "1");
        // A row may come back shorter when its last cells are empty, so it is filled up with empty
        // texts before the cut: to 22 cells for incoming, 20 for outgoing.
        first.resize(gridColumns + c.titles.size());
        EXPECT_EQ(std::vector<std::string>(first.begin() + gridColumns, first.end()), c.first);
        // A document without card fields has those cells empty; a mark that is no entry gives no name.
        std::vector<std::string> second = rows[2];
        second.resize(gridColumns + c.titles.size());
        EXPECT_EQ(std::vector<std::string>(second.begin() + gridColumns, second.end()),
                  std::vector<std::string>(c.titles.size()));
    }
}

TEST_P(ReportToolTest, AnOlderDatabaseIsRefusedWithTheUpgradeCommandUntilUpgraded) {
    TestDatabase older(GetParam());
    // The connection to the older database lasts for this statement alone, so it is closed before
    // the tool runs.
    seedReportData(*createOlderDatabase(older), false);
    // Both reports and the export are tried, the last with a file name so that the check after the
    // loop can see whether anything was written.
    const std::vector<std::string> refused[] = {
        {"report", "load"}, {"report", "overdue"}, {"export", "incoming", "--csv", out("older.csv")}};
    for (const std::vector<std::string>& words : refused) {
        SCOPED_TRACE(words[0] + " " + words[1]);
        ProgramRun report = run(words, &older);
        EXPECT_EQ(report.exitCode, 1) << report.output;
        EXPECT_THAT(report.output, HasSubstr("База данных создана прежней версией программы"));
        EXPECT_THAT(report.output, HasSubstr("\n    docreg-db upgrade "));
    }
    // A refused export must not leave even an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(out("older.csv")));

    // The upgrade goes through the same tool and database; the load report that was refused before
    // must then succeed.
    ProgramRun upgraded = run({"upgrade"}, &older);
    ASSERT_EQ(upgraded.exitCode, 0) << upgraded.output;
    ProgramRun report = run({"report", "load", "--csv", out("older.csv")}, &older);
    ASSERT_EQ(report.exitCode, 0) << report.output;
    // The assignments done before the upgrade have no done date, so none counts as done in the period.
    EXPECT_THAT(fileBytes(out("older.csv")), HasSubstr("Из них по просроченным документам;Выполнено за период\r\n"));
    // Open and overdue assignments come to 5 and 4 as in a current database, so the upgrade kept
    // them.
    EXPECT_THAT(fileBytes(out("older.csv")), HasSubstr("\nИтого;5;4;0\r\n"));
}

TEST_P(ReportToolTest, Refusals) {
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        const char* output;
    };
    // Exit code 2 is for words or dates the command line rules out, 1 for a file that cannot be
    // written. 31.02.2026 has the right form but names no real day, and the reversed period is
    // given year first yet reported day first.
    const Case cases[] = {
        {{"report", "late"}, 2, "REPORT: late not in {overdue,load}"},
        {{"report", "overdue", "--from", "01.03.2026"}, 2, "--from and --to belong to the load report"},
        {{"report", "load", "--from", "31.02.2026"}, 2, "--from: '31.02.2026' is not a date"},
        {{"report", "load", "--from", "2026-03-05", "--to", "2026-03-04"},
         2,
         "the period ends (04.03.2026) before it begins (05.03.2026)"},
        {{"report", "load", "--csv", "a.csv", "--xlsx", "a.xlsx"}, 2, "--csv excludes --xlsx"},
        {{"export", "incoming"}, 2, "export needs --csv FILE or --xlsx FILE"},
        {{"export", "sideways", "--csv", "a.csv"}, 2, "REGISTER: sideways not in {incoming,outgoing}"},
        {{"export", "incoming", "--csv", "/nonexistent-folder/a.csv"}, 1, "Не удалось записать файл"},
    };
    // These checks do not stop the test, so one wrong case does not hide the others; the words of
    // the case are printed with a failure.
    for (const Case& c : cases) {
        ProgramRun result = run(c.words);
        std::string words = ::testing::PrintToString(c.words);
        EXPECT_EQ(result.exitCode, c.exitCode) << words << ": " << result.output;
        EXPECT_THAT(result.output, HasSubstr(c.output)) << words;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportToolTest, ::testing::ValuesIn(testEngines()), engineTestName);

/// The test's own en_US.UTF-8 locale, compiled by localedef into `dir` for LOCPATH; false where the machine lacks the
/// locale's sources (Debian's locales package).
bool compileAmericanLocale(const std::filesystem::path& dir) {
    // The exit code is not looked at: localedef may report mere warnings through it. What decides
    // is whether the LC_TIME part is there afterwards.
    runProgram({"/usr/bin/localedef", "-i", "en_US", "-f", "UTF-8", (dir / "en_US.UTF-8").string()});
    return std::filesystem::exists(dir / "en_US.UTF-8" / "LC_TIME");
}

// The tool's dates follow the region LC_ALL, LC_TIME or LANG names, the first set, as the C library reads it;
// Russian where that names no region or one the machine does not have.
TEST(ReportTool, DatesInTheSessionsRegion) {
    // Must live as long as the test: LOCPATH points the tool here in each run below, and the
    // suppressions file is kept here too.
    TempDir locales;
    if (!compileAmericanLocale(locales.path()))
        GTEST_SKIP() << "localedef cannot make en_US.UTF-8 here";
    DocumentDatabase database(Engine::Sqlite, DocumentDatabase::Contents::EmptyTables);
    seedReportData(*database.connect());
    DateTime today = DateTime::today();
    char american[16], russian[16];
    // Put together by hand rather than with DateFormat, so the expected text does not depend on
    // the code under test. For 5 April 2026 they are 04/05/2026 and 05.04.2026.
    std::snprintf(american, sizeof american, "%02d/%02d/%04d", today.month, today.day, today.year);
    std::snprintf(russian, sizeof russian, "%02d.%02d.%04d", today.day, today.month, today.year);

    struct Case {
        EnvironmentChanges session;
        bool isAmerican;
    };
    const std::string us = "en_US.UTF-8";
    // The first variable that is set decides even when it names no region: LC_ALL=C gives Russian
    // dates although LC_TIME names en_US.UTF-8, and LC_TIME=POSIX does so although LANG names it.
    // The region xx_YY stands for one the machine does not have.
    const Case cases[] = {
        {{{"LC_ALL", us}}, true},
        {{{"LC_ALL", ""}, {"LC_TIME", us}, {"LANG", "C"}}, true},
        {{{"LC_ALL", ""}, {"LC_TIME", ""}, {"LANG", us}}, true},
        {{{"LC_ALL", "C"}, {"LC_TIME", us}}, false},
        {{{"LC_ALL", ""}, {"LC_TIME", "POSIX"}, {"LANG", us}}, false},
        {{{"LC_ALL", ""}, {"LC_TIME", "C.UTF-8"}, {"LANG", us}}, false},
        {{{"LC_ALL", "xx_YY.UTF-8"}}, false},
        {{{"LC_ALL", ""}, {"LC_TIME", ""}, {"LANG", ""}}, false},
    };
    // libp11-kit, which libpq loads, calls newlocale as it loads, and glibc's newlocale keeps the LOCPATH it read:
    // a sanitized build would count that as the tool's own leak. Only a full stack reaches p11-kit through glibc.
    const std::string leaks = (locales.path() / "lsan.supp").string();
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the tool starts.
    std::ofstream(leaks) << "leak:libp11-kit.so\n";
    const std::string leakOptions = "suppressions=" + leaks + ":fast_unwind_on_malloc=0";
    // Taken by value, as the cases are const and two more variables are added to the session.
    for (Case c : cases) {
        // Tells the C library to look for locales in the test's folder, where en_US.UTF-8 was just
        // compiled.
        c.session["LOCPATH"] = locales.path().string();
        c.session["LSAN_OPTIONS"] = leakOptions;
        SCOPED_TRACE(::testing::PrintToString(c.session));
        std::vector<std::string> words = {DOCREG_DB_TOOL, "report", "overdue"};
        for (const std::string& argument : database.toolArguments())
            words.push_back(argument);
        ProgramRun report = runProgram(words, c.session);
        ASSERT_EQ(report.exitCode, 0) << report.output;
        EXPECT_THAT(report.output, ::testing::StartsWith(std::string("Просроченные документы на ") +
                                                         (c.isAmerican ? american : russian) + "\n"));
        // The tenth of February tells the formats apart by the order of day and month as well as
        // by the separator.
        EXPECT_THAT(report.output, HasSubstr(c.isAmerican ? "  1  02/10/2026  " : "  1  10.02.2026  "));
    }

    // The files alike: the CSV's text, the XLSX's date cells in the same format.
    EnvironmentChanges session = {{"LC_ALL", us}, {"LOCPATH", locales.path().string()}, {"LSAN_OPTIONS", leakOptions}};
    std::string csv = (database.dir() / "incoming.csv").string();
    std::string xlsx = (database.dir() / "incoming.xlsx").string();
    // The same register is exported twice in the American session, once in each format.
    for (const std::string& file : {csv, xlsx}) {
        std::vector<std::string> words = {DOCREG_DB_TOOL, "export", "incoming", file == csv ? "--csv" : "--xlsx", file};
        for (const std::string& argument : database.toolArguments())
            words.push_back(argument);
        ProgramRun exported = runProgram(words, session);
        ASSERT_EQ(exported.exitCode, 0) << exported.output;
    }
    // The control date 10 February and the document's date 1 February, both with the month first.
    EXPECT_THAT(fileBytes(csv), HasSubstr("\r\n1;02/10/2026;02/01/2026;Просрочен давно;"));
    EXPECT_THAT(zipMember(xlsx, "xl/styles.xml"), HasSubstr("formatCode=\"mm/dd/yyyy\""));
    // The stored value does not depend on the region: 46063 is 10.02.2026, 40 days after 46023 for
    // 01.01.2026. The format code in the styles alone puts the month first.
    EXPECT_THAT(zipMember(xlsx, "xl/worksheets/sheet1.xml"), HasSubstr("<c r=\"B2\" s=\"2\"><v>46063</v></c>"));
}

TEST(ReportTool, NeverWritesOverTheDatabaseFile) {
    DocumentDatabase database(Engine::Sqlite, DocumentDatabase::Contents::EmptyTables);
    std::string file = (database.dir() / "docs.mdb").string();
    std::string before = fileBytes(file);
    // The same path is given twice, as the file to write and as the database to read.
    ProgramRun result = runProgram({DOCREG_DB_TOOL, "export", "incoming", "--csv", file, file});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.output, HasSubstr("is the database file; write the report to another file"));
    // Byte for byte the same, so the refusal came before the file was opened for writing or cut
    // short.
    EXPECT_EQ(fileBytes(file), before);
}

} // namespace
} // namespace docreg::test
