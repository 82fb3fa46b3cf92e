// The report files as a spreadsheet program reads them: the CSV byte for byte, the XLSX's sheet XML from its zip,
// a file replaced only by a complete report, and the terminal's aligned table.
#include "sheets/CsvWriter.h"
#include "sheets/TextTable.h"
#include "sheets/XlsxWriter.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/ReportFiles.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

/// Rows given by the test; with `failAfter` set, reading fails after that many rows, as a lost connection would.
class GivenRows : public ReportRows {
public:
    // The rows can be read through once, with no way back to the start, so each writer under test
    // needs a report of its own.
    GivenRows(std::vector<std::vector<Value>> rows, std::optional<size_t> failAfter = std::nullopt)
        : rows_(std::move(rows)), failAfter_(failAfter) {}
    bool next(std::vector<Value>& row) override {
        // Checked before the end of the rows, so a limit equal to their number makes the reading
        // fail instead of finishing. With a limit of 2, the first two calls give rows and the
        // third throws.
        if (failAfter_ && next_ == *failAfter_)
            throw std::runtime_error("the connection was lost");
        if (next_ == rows_.size())
            return false;
        // The caller's row is overwritten as a whole, so nothing of the previous row is left in
        // it. At the end of the rows it is left untouched.
        row = rows_[next_++];
        return true;
    }

private:
    std::vector<std::vector<Value>> rows_;
    std::optional<size_t> failAfter_;
    // Both the index of the next row and the number of rows given so far, which is what the
    // failure limit is compared with.
    size_t next_ = 0;
};

/// A report with every kind of cell and every character that needs quoting.
Report sampleReport(std::optional<size_t> failAfter = std::nullopt) {
    // A value that holds nothing. The writers must show it as an empty field or leave the cell
    // out.
    const Value none;
    return Report{
        "Просроченные документы",
        "Просроченные документы на 12.03.2026",
        {{"Номер", ReportCellKind::Integer},
         {"Дата контроля", ReportCellKind::Date},
         {"Тема", ReportCellKind::Text},
         {"Отправитель", ReportCellKind::Text}},
        std::make_unique<GivenRows>(
            std::vector<std::vector<Value>>{
                {Value::integer(1), Value::text("2026-03-12"), Value::text("Счёт; акт"), Value::text("ООО \"Вектор\"")},
                {Value::integer(20), Value::text("2026-03-11 17:30:00"), Value::text("Две\nстроки"), none},
                {Value::integer(300), none, Value::text("Приглашение"), Value::text("Администрация")},
            },
            failAfter)};
}

TEST(Csv, BytesAsASpreadsheetProgramReadsThem) {
    Report report = sampleReport();
    std::ostringstream out;
    // The result counts the rows of data; the line of titles is not among them.
    EXPECT_EQ(writeCsv(report, out), 3);
    // The UTF-8 byte order mark comes first, so that Excel reads the Cyrillic as UTF-8. Records
    // end in CR LF, while the line break inside a quoted field stays a bare LF. Quotes inside a
    // field are doubled, and the missing sender leaves nothing after the last semicolon.
    EXPECT_EQ(out.str(), "\xEF\xBB\xBF"
                         "Номер;Дата контроля;Тема;Отправитель\r\n"
                         "1;12.03.2026;\"Счёт; акт\";\"ООО \"\"Вектор\"\"\"\r\n"
                         "20;11.03.2026;\"Две\nстроки\";\r\n"
                         "300;;Приглашение;Администрация\r\n");
}

TEST(Csv, AFieldIsQuotedWhereverItHoldsASeparatorAQuoteOrALineBreak) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::string field;
    };
    // A lone quote becomes four: one opens the field, two stand for the quote itself and one
    // closes it. The texts with a zero byte need the s suffix, since a string made from a plain
    // literal would end at that byte.
    const Case cases[] = {
        {"Приглашение", "Приглашение"},
        {"", ""},
        {"Счёт;", "\"Счёт;\""},
        {"\"", "\"\"\"\""},
        {"до\rпосле", "\"до\rпосле\""},
        {"\n", "\"\n\""},
        // A zero byte is no reason for quotes, nor does it hide what follows it.
        {"a\0b"s, "a\0b"s},
        {"a\0;b"s, "\"a\0;b\""s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The number after the text shows exactly where the field ends: a wrong closing quote or a
        // lost tail would stand before ";7".
        Report report{
            "Отчёт",
            "Отчёт",
            {{"Тема", ReportCellKind::Text}, {"Номер", ReportCellKind::Integer}},
            std::make_unique<GivenRows>(std::vector<std::vector<Value>>{{Value::text(c.text), Value::integer(7)}})};
        std::ostringstream out;
        writeCsv(report, out);
        EXPECT_EQ(out.str(), "\xEF\xBB\xBFТема;Номер\r\n" + c.field + ";7\r\n");
    }
}

TEST(Csv, ManyRowsComeOutWholeAndInOrder) {
    // Far more than the writer gathers before it hands lines to the stream.
    std::vector<std::vector<Value>> rows;
    std::string expected = "\xEF\xBB\xBFНомер;Тема\r\n";
    // Every third subject, from row 0 on, holds a semicolon and must be quoted; the others must
    // not. Both kinds thus fall all along the output, wherever the writer hands over what it has
    // gathered.
    for (int i = 0; i < 20000; ++i) {
        std::string subject = i % 3 ? "Запрос № " + std::to_string(i) : "Счёт; акт " + std::to_string(i);
        rows.push_back({Value::integer(i), Value::text(subject)});
        expected += std::to_string(i) + ";" + (i % 3 ? subject : "\"" + subject + "\"") + "\r\n";
    }
    Report report{"Отчёт",
                  "Отчёт",
                  {{"Номер", ReportCellKind::Integer}, {"Тема", ReportCellKind::Text}},
                  std::make_unique<GivenRows>(std::move(rows))};
    std::ostringstream out;
    EXPECT_EQ(writeCsv(report, out), 20000);
    EXPECT_EQ(out.str(), expected);
}

TEST(Csv, AFileIsReplacedOnlyByACompleteReport) {
    TempDir dir;
    auto file = dir.path() / "отчёт.csv";
    // The temporary stream closes at the end of this statement, so the old text is on the disk
    // before the writer starts.
    std::ofstream(file) << "the previous report";
    // Fails on the third row, when two have already been read, so the writer has been through part
    // of the report by then.
    Report failing = sampleReport(2);
    EXPECT_THROW(writeCsvFile(failing, file), std::runtime_error);
    EXPECT_EQ(fileBytes(file), "the previous report");
    // The previous report is the only entry left in the folder: whatever the writer made on its
    // way must be gone after the error.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no file left behind";

    // A new report is needed, as the failing one has already been read up to its error.
    Report complete = sampleReport();
    EXPECT_EQ(writeCsvFile(complete, file), 3);
    EXPECT_THAT(fileBytes(file), ::testing::StartsWith("\xEF\xBB\xBFНомер;"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Csv, AFolderThatCannotBeWrittenIsAnErrorNamingTheFile) {
    Report report = sampleReport();
    try {
        writeCsvFile(report, "/nonexistent-folder/отчёт.csv");
        // Reached only when nothing was thrown. The exception is caught by hand because its
        // message is checked as well as its type.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("Не удалось записать файл «/nonexistent-folder/отчёт.csv»"));
    }
}

TEST(Xlsx, TheSheetHoldsTypedCellsUnderAFrozenBoldHeader) {
    TempDir dir;
    auto file = dir.path() / "отчёт.xlsx";
    Report report = sampleReport();
    EXPECT_EQ(writeXlsxFile(report, file), 3);
    std::string sheet = zipMember(file, "xl/worksheets/sheet1.xml");

    // Titles in the first row, in the bold format; text cells hold their text, Cyrillic and quotes intact.
    EXPECT_THAT(sheet, HasSubstr("<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>Номер</t></is></c>"));
    // Cells A1 and D1 are the two ends of the header. Style 1 is the bold header and style 2,
    // further down, the date; a text cell has no style of its own.
    EXPECT_THAT(sheet, HasSubstr("<c r=\"D1\" s=\"1\" t=\"inlineStr\"><is><t>Отправитель</t></is></c>"));
    EXPECT_THAT(sheet, HasSubstr("<c r=\"C2\" t=\"inlineStr\"><is><t>Счёт; акт</t></is></c>"));
    EXPECT_THAT(sheet, HasSubstr("<c r=\"D2\" t=\"inlineStr\"><is><t>ООО \"Вектор\"</t></is></c>"));
    // Numbers as numbers; dates as date serials in the date format, the time of day kept.
    EXPECT_THAT(sheet, HasSubstr("<c r=\"A4\"><v>300</v></c>"));
    // Excel numbers the days from 1 January 1900 as 1, which makes 12 March 2026 day 46093.
    EXPECT_THAT(sheet, HasSubstr("<c r=\"B2\" s=\"2\"><v>46093</v></c>"));
    // 17:30 is 17.5 / 24 = 0.72916… of a day after 46092. Only the first digits are compared, so
    // the rounding of the last ones does not matter.
    EXPECT_THAT(sheet, HasSubstr("<c r=\"B3\" s=\"2\"><v>46092.7291666666"));
    // An empty cell is left out.
    EXPECT_THAT(sheet, Not(HasSubstr("r=\"D3\"")));
    // Data starts in sheet row 2, so row 3 is the report's second row, without a sender, and row 4
    // its third, without a date.
    EXPECT_THAT(sheet, Not(HasSubstr("r=\"B4\"")));
    // The header row stays in view, with a filter over every column.
    EXPECT_THAT(sheet, HasSubstr("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"));
    // The header and three rows of data across four columns.
    EXPECT_THAT(sheet, HasSubstr("<autoFilter ref=\"A1:D4\"/>"));
    // Widths from the content: the titles, the dates, "Администрация" (13 characters), each with 2 to spare.
    EXPECT_THAT(sheet, HasSubstr("<col min=\"1\" max=\"1\" width=\"7.7109375\" customWidth=\"1\"/>"));
    // The title "Дата контроля" has 13 characters, more than the 10 of a date, so here the title
    // sets the width.
    EXPECT_THAT(sheet, HasSubstr("<col min=\"2\" max=\"2\" width=\"15.7109375\" customWidth=\"1\"/>"));
    EXPECT_THAT(sheet, HasSubstr("<col min=\"4\" max=\"4\" width=\"15.7109375\" customWidth=\"1\"/>"));

    EXPECT_THAT(zipMember(file, "xl/styles.xml"), HasSubstr("formatCode=\"dd.mm.yyyy\""));
    EXPECT_THAT(zipMember(file, "xl/styles.xml"), HasSubstr("<b/>"));
    // The report's short name becomes the name of the sheet, and its full title goes into the
    // document's properties.
    EXPECT_THAT(zipMember(file, "xl/workbook.xml"), HasSubstr("<sheet name=\"Просроченные документы\""));
    EXPECT_THAT(zipMember(file, "docProps/core.xml"), HasSubstr("Просроченные документы на 12.03.2026"));
}

TEST(Xlsx, AFailedReportLeavesThePreviousFile) {
    TempDir dir;
    auto file = dir.path() / "отчёт.xlsx";
    std::ofstream(file) << "the previous report";
    // Fails on the second row, once the sheet has been begun.
    Report failing = sampleReport(1);
    EXPECT_THROW(writeXlsxFile(failing, file), std::runtime_error);
    EXPECT_EQ(fileBytes(file), "the previous report");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no file left behind";
}

/// Rows made as they are read, so that a workbook of many rows needs no list of them.
class CountedRows : public ReportRows {
public:
    explicit CountedRows(int rows) : rows_(rows) {}
    bool next(std::vector<Value>& row) override {
        if (next_ == rows_)
            return false;
        // Raised before the row is made, so the documents are numbered from 1 to the given count,
        // and document n lands in sheet row n + 1 under the header.
        ++next_;
        // The subject holds characters that XML must escape and ends in 0 to 39 letters; for every
        // fortieth document there are none and it ends in a space. Every seventh document has no
        // sender.
        row = {Value::integer(next_), Value::text("2026-03-12"),
               Value::text("Документ № " + std::to_string(next_) + " <срочно> & " + std::string(next_ % 40, 'x')),
               next_ % 7 == 0 ? Value() : Value::text("Отправитель " + std::to_string(next_ % 13))};
        return true;
    }

private:
    int rows_;
    int next_ = 0;
};

TEST(Xlsx, AWorkbookOfManyRowsIsWholeAndWellFormedAsIndependentReadersSeeIt) {
    TempDir dir;
    auto file = dir.path() / "реестр.xlsx";
    // Several megabytes of sheet, deflated in several pieces side by side.
    const int rows = 60000;
    Report report{.name = "Входящие: реестр",
                  .title = "Входящие документы",
                  .columns = {{"Номер", ReportCellKind::Integer},
                              {"Дата", ReportCellKind::Date},
                              {"Тема", ReportCellKind::Text},
                              {"Отправитель", ReportCellKind::Text}},
                  .rows = std::make_unique<CountedRows>(rows)};
    // Stops the test on a wrong count, since the checks that follow all rely on a workbook of this
    // many rows.
    ASSERT_EQ(writeXlsxFile(report, file), rows);

    // unzip checks every entry's deflate stream and CRC; xmllint that every part is well-formed XML.
    ProgramRun tested = runProgram({"/usr/bin/unzip", "-t", file.string()});
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_THAT(tested.output, HasSubstr("No errors detected"));
    // unzip reads brackets as a pattern: "[[]" is a bracket.
    for (const char* part : {"[[]Content_Types].xml", "_rels/.rels", "xl/_rels/workbook.xml.rels", "xl/workbook.xml",
                             "xl/styles.xml", "docProps/core.xml", "docProps/app.xml", "xl/worksheets/sheet1.xml"}) {
        SCOPED_TRACE(part);
        TempDir partDir;
        // Closed at the end of the statement, so xmllint finds the whole part on the disk. The
        // binary mode keeps the bytes as they were in the zip.
        std::ofstream(partDir.path() / "part.xml", std::ios::binary) << zipMember(file, part);
        ProgramRun linted = runProgram({"/usr/bin/xmllint", "--noout", (partDir.path() / "part.xml").string()});
        EXPECT_EQ(linted.exitCode, 0) << linted.output;
    }

    // The sheet is megabytes long: a failure names what is missing, not the sheet.
    std::string sheet = zipMember(file, "xl/worksheets/sheet1.xml");
    auto holds = [&](const std::string& text) { return sheet.find(text) != std::string::npos; };
    // Document 30001 is in row 30002, and 30001 % 40 = 1 gives it a single x. Document 30000 has
    // none, so its text ends in the space after the ampersand.
    EXPECT_TRUE(holds("<c r=\"C30002\" t=\"inlineStr\"><is><t>Документ № 30001 &lt;срочно&gt; &amp; x</t></is></c>"));
    EXPECT_TRUE(holds("<c r=\"C30001\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Документ № 30000 &lt;срочно&gt; "
                      "&amp; </t></is></c>"))
        << "a text that ends in a space keeps it";
    // The last document, 60000, is in row 60001, below the header.
    EXPECT_TRUE(holds("<row r=\"60001\"><c r=\"A60001\"><v>60000</v></c><c r=\"B60001\" s=\"2\"><v>46093</v></c>"));
    // 59997 is 7 × 8571, so that document has no sender and row 59998 no cell in column D. The row
    // before it has one, which shows that the column itself is written.
    EXPECT_TRUE(holds("<c r=\"D59997\"") && !holds("<c r=\"D59998\"")) << "document 59997 has no sender";
    EXPECT_TRUE(holds("<autoFilter ref=\"A1:D60001\"/>"));
    // The widest subject: "Документ № 59999 <срочно> & " and 39 x, 67 characters, held to 60 and 2 to spare.
    EXPECT_TRUE(holds("<col min=\"3\" max=\"3\" width=\"62.7109375\" customWidth=\"1\"/>"));
    // The pieces were joined to the very end of the sheet.
    EXPECT_TRUE(sheet.ends_with("</worksheet>"));
    std::string workbook = zipMember(file, "xl/workbook.xml");
    // Excel does not allow a colon in the name of a sheet, so an underscore takes its place. The
    // reference below must use the changed name, in quotes because of the space in it.
    EXPECT_THAT(workbook, HasSubstr("<sheet name=\"Входящие_ реестр\""));
    EXPECT_THAT(workbook, HasSubstr("'Входящие_ реестр'!$A$1:$D$60001"));
}

TEST(Xlsx, TextThatXmlCannotCarryAsItIsIsWrittenAsExcelWritesIt) {
    TempDir dir;
    auto file = dir.path() / "тексты.xlsx";
    Report report{.name = "Тексты",
                  .title = "Тексты",
                  .columns = {{"Текст", ReportCellKind::Text}, {"Дата", ReportCellKind::Date}},
                  .rows = std::make_unique<GivenRows>(std::vector<std::vector<Value>>{
                      {Value::text("  с пробелами "), Value::text("1899-12-31")},
                      {Value::text(std::string("звонок\x07") + "\"кавычки\""), Value::text("не дата")},
                      {Value::text("1900-03-01"), Value::text("1900-02-28")}})};
    writeXlsxFile(report, file);
    std::string sheet = zipMember(file, "xl/worksheets/sheet1.xml");
    // Without the attribute, a reader may drop the spaces at the ends of the text.
    EXPECT_THAT(sheet, HasSubstr("<is><t xml:space=\"preserve\">  с пробелами </t></is>"));
    // XML 1.0 has no way to hold the control character 7, so it is written as Excel's _x0007_
    // escape. Quotes need no escape in the text of an element.
    EXPECT_THAT(sheet, HasSubstr("<t>звонок_x0007_\"кавычки\"</t>"));
    // Excel counts a 29 February 1900 that never was; before its first day there is no date cell to write.
    EXPECT_THAT(sheet, HasSubstr("<c r=\"B4\" s=\"2\"><v>59</v></c>"));
    // A value that cannot be a date cell is written as text, exactly as it is stored and not in
    // the report's date format. The same holds for a text that is no date, below.
    EXPECT_THAT(sheet, HasSubstr("<c r=\"B2\" t=\"inlineStr\"><is><t>1899-12-31</t></is></c>"));
    EXPECT_THAT(sheet, HasSubstr("<c r=\"B3\" t=\"inlineStr\"><is><t>не дата</t></is></c>"));
    ProgramRun linted = runProgram({"/usr/bin/unzip", "-t", file.string()});
    EXPECT_EQ(linted.exitCode, 0) << linted.output;
}

TEST(TextTable, ColumnsAlignedByCharactersNumbersToTheRight) {
    ReportTable table{"Нагрузка исполнителей",
                      "Нагрузка исполнителей на 12.03.2026",
                      {{"Исполнитель", ReportCellKind::Text},
                       {"Открыто", ReportCellKind::Integer},
                       {"Срок", ReportCellKind::Date},
                       {"Тема", ReportCellKind::Text}},
                      {{Value::text("Иванов И. П."), Value::integer(12), Value::text("2026-03-12"), Value::text("А")},
                       {Value::text("Ли"), Value::integer(3), Value(), Value::text("Длинная тема")}}};
    std::ostringstream out;
    writeTextTable(table, out);
    // Widths are counted in characters, not bytes: "Ли" takes four bytes in UTF-8 but is padded as
    // two characters to the 12 of the widest name. Columns stand two spaces apart, an empty date
    // still takes its ten, and the last column has no spaces after its text.
    EXPECT_EQ(out.str(), "Нагрузка исполнителей на 12.03.2026\n"
                         "\n"
                         "Исполнитель   Открыто  Срок        Тема\n"
                         "------------  -------  ----------  ------------\n"
                         "Иванов И. П.       12  12.03.2026  А\n"
                         "Ли                  3              Длинная тема\n");
}

TEST(ReportDates, EveryWriterFollowsTheReportsDateFormat) {
    struct Case {
        const char* pattern;
        const char* shown; ///< 2026-03-12 as text
        const char* spreadsheet;
        const char* width; ///< of a date column titled "Срок": the widest date and 2 to spare
    };
    // The width comes from the longest date the format can give, not from the one in the report:
    // 12/12/26 has 8 characters, so the column gets 10, though 3/12/26 has only 7. Text in single
    // quotes in the pattern goes into the spreadsheet's format in double quotes, escaped for the
    // XML attribute.
    const Case cases[] = {
        {"dd.MM.yyyy", "12.03.2026", "dd.mm.yyyy", "12.7109375"},
        {"M/d/yy", "3/12/26", "m/d/yy", "10.7109375"},
        {"yyyy'年'M'月'd'日'", "2026年3月12日", "yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;", "13.7109375"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const DateFormat dates = *DateFormat::ofPattern(c.pattern);
        TempDir dir;

        Report csv = sampleReport();
        // The writers take the format from the report itself, so it must be set before writing.
        csv.dates = dates;
        std::ostringstream out;
        writeCsv(csv, out);
        // The text starts at the end of the title line, so it can match only the first row of
        // data.
        EXPECT_THAT(out.str(), HasSubstr(std::string("\r\n1;") + c.shown + ";"));

        Report xlsx{.name = "Сроки",
                    .title = "Сроки",
                    .columns = {{"Срок", ReportCellKind::Date}},
                    .rows = std::make_unique<GivenRows>(std::vector<std::vector<Value>>{{Value::text("2026-03-12")}}),
                    .dates = dates};
        auto file = dir.path() / "сроки.xlsx";
        writeXlsxFile(xlsx, file);
        EXPECT_THAT(zipMember(file, "xl/styles.xml"), HasSubstr(std::string("formatCode=\"") + c.spreadsheet + "\""));
        std::string sheet = zipMember(file, "xl/worksheets/sheet1.xml");
        // The serial is the same for each pattern; only the format in the styles differs, so the
        // cell can still be sorted and counted as a date.
        EXPECT_THAT(sheet, HasSubstr("<c r=\"A2\" s=\"2\"><v>46093</v></c>")) << "a date cell, not text";
        EXPECT_THAT(sheet, HasSubstr(std::string("<col min=\"1\" max=\"1\" width=\"") + c.width));

        ReportTable table{.name = "Сроки",
                          .title = "Сроки",
                          .columns = {{"Срок", ReportCellKind::Date}},
                          .rows = {{Value::text("2026-03-12")}},
                          .dates = dates};
        std::ostringstream terminal;
        writeTextTable(table, terminal);
        // The date is the last column and the last line, so nothing may follow it but the line
        // break.
        EXPECT_THAT(terminal.str(), ::testing::EndsWith(std::string("\n") + c.shown + "\n"));
    }
}

} // namespace
} // namespace docreg::test
