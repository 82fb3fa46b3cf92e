// The three reports on a small data set with known answers, on every engine: the overdue documents, the
// executors' load over a period (on an upgraded older database too), and the register export.
#include "db/DatabaseError.h"
#include "reports/ExecutorLoadReport.h"
#include "reports/OverdueReport.h"
#include "reports/RegisterExport.h"
#include "store/SchemaUpgrade.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/OlderSchema.h"
#include "tests/common/ReportData.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

/// Each row as its cells' texts joined by " | ".
std::vector<std::string> rowTexts(const ReportTable& table) {
    // A cell's text depends on its column's kind and on the table's own date format, so the same
    // row reads differently in a table with another format.
    std::vector<std::string> rows;
    for (const auto& row : table.rows) {
        std::string text;
        // The separator goes before each cell but the first, so empty cells still show: a row
        // whose last cell is empty ends in " | ". Cells are matched to columns by position, so a
        // row may not be longer than the column list.
        for (size_t i = 0; i < row.size(); ++i)
            text += (i ? " | " : "") + reportCellText(row[i], table.columns[i].kind, table.dates);
        rows.push_back(text);
    }
    return rows;
}

std::vector<std::string> titles(const ReportTable& table) {
    std::vector<std::string> titles;
    for (const ReportColumn& column : table.columns)
        titles.push_back(column.title);
    return titles;
}

// The month around the report day, 01.03.2026 to 31.03.2026. Both ends are plain dates, so it is
// up to the load report to count the whole of the last day.
const ReportPeriod kMarch = ReportPeriod::monthOf(kReportDay);

// Each TEST_P below runs once per engine, on a database built and seeded anew, so a test may
// change rows without upsetting the next one.
class ReportsTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
        connection = database->connect();
        // Only the basic data set goes in here. The tests that look at the card's fields add them
        // with seedReportCardFields before they read a report.
        seedReportData(*connection);
    }

    // Declared before the connection, so that it is destroyed after it: the connection closes
    // while its database still exists.
    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> connection;
};

TEST_P(ReportsTest, OverdueDocumentsOfBothRegistersOldestFirst) {
    seedReportCardFields(*connection);
    ReportTable report = readAll(overdueReport(*connection, kReportDay.date()));
    EXPECT_EQ(report.title, "Просроченные документы на 12.03.2026");
    EXPECT_THAT(titles(report), ElementsAre("Реестр", "Номер", "Дата контроля", "Тема", "Отправитель", "Исполнители",
                                            "Просрочено, дн.", "Рег. индекс"));
    // Days overdue are counted between calendar dates: from 10.02 to 12.03 is 18 days of February
    // and 12 of March, 30 in all, and 11.03 at 17:30 is one day before 12.03. The document due on
    // the report day itself is not listed. Of the two due on 10.02, the incoming one comes first.
    EXPECT_THAT(
        rowTexts(report),
        ElementsAre("Входящие | 1 | 10.02.2026 | Просрочен давно | ООО «Вектор» | Иванов И. П., Сидоров В. В. | "
                    "30 | Вх-2026/0001",
                    "Исходящие | 1 | 10.02.2026 | Ответ просрочен | ООО «Вектор» | Петрова А. С. | 30 | 1-исх",
                    "Входящие | 2 | 11.03.2026 | Просрочен вчера |  |  | 1 | "));
    // The window shows the columns it always had; the index is for the files.
    ReportTable window = windowColumns(report);
    EXPECT_THAT(titles(window), ElementsAre("Реестр", "Номер", "Дата контроля", "Тема", "Отправитель", "Исполнители",
                                            "Просрочено, дн."));
    // The index cell has to go from the rows together with its title: this row ends at 30, with no
    // separator after it.
    EXPECT_EQ(rowTexts(window)[1], "Исходящие | 1 | 10.02.2026 | Ответ просрочен | ООО «Вектор» | Петрова А. С. | 30");
    // Cells keep their kinds for a spreadsheet: the number and the days as integers, the date as a date.
    EXPECT_EQ(report.rows[0][1], Value::integer(1));
    // The report shows this cell as 11.03.2026, but the value still carries its time of day.
    EXPECT_EQ(report.rows[2][2], Value::text("2026-03-11 17:30:00"));
    EXPECT_EQ(report.rows[2][6], Value::integer(1));
}

TEST_P(ReportsTest, OverdueFollowsTheDayAndTheDoneMarks) {
    // A day later the document due today is overdue too.
    EXPECT_EQ(readAll(overdueReport(*connection, DateTime{2026, 3, 13})).rows.size(), 4u);
    // Before any control date, nothing is overdue.
    EXPECT_TRUE(readAll(overdueReport(*connection, DateTime{2026, 2, 10})).rows.empty());
    // Assignments done one by one leave the executors' list; a document done leaves the report.
    connection->execute("UPDATE VhodMakers SET IsDo = '1' WHERE id_vhod = 1 AND id_makers = 1");
    // The bar right before the name matters: while the first executor was still listed, his name
    // stood between them and this text would not be found.
    EXPECT_THAT(rowTexts(readAll(overdueReport(*connection, kReportDay.date())))[0], HasSubstr("| Сидоров В. В. | 30"));
    // The mark on the document outweighs its assignments: one executor's assignment is still open,
    // yet the row goes. The outgoing document numbered 1 is in another table and stays in the
    // report.
    connection->execute("UPDATE vhod SET IsDo = '1' WHERE number = 1");
    EXPECT_THAT(rowTexts(readAll(overdueReport(*connection, kReportDay.date()))),
                ElementsAre(HasSubstr("Ответ просрочен"), HasSubstr("Просрочен вчера")));
}

TEST_P(ReportsTest, LoadOfEachExecutorOverAPeriod) {
    // The first date decides what is open and overdue, the period only what counts as done. An
    // executor with no assignments still gets a row of zeros, and the last row adds up each
    // column: 0 + 2 + 2 + 1 = 5 open, 3 overdue, 0 + 1 + 1 + 2 = 4 done.
    ReportTable report = readAll(executorLoadReport(*connection, kReportDay.date(), kMarch));
    EXPECT_EQ(report.title, "Нагрузка исполнителей на 12.03.2026, выполнено с 01.03.2026 по 31.03.2026");
    EXPECT_THAT(titles(report), ElementsAre("Исполнитель", "Открытые поручения", "Из них по просроченным документам",
                                            "Выполнено за период"));
    // The period's ends: done on 01.03 00:00 and on 31.03 23:00 count; 27.02 and 01.04 00:00 do not.
    EXPECT_THAT(rowTexts(report),
                ElementsAre("Белова Е. Н. | 0 | 0 | 0", "Иванов И. П. | 2 | 1 | 1", "Петрова А. С. | 2 | 1 | 1",
                            "Сидоров В. В. | 1 | 1 | 2", "Итого | 5 | 3 | 4"));

    // Equal ends make a valid period of one day. Only the done column changes, its total falling
    // from 4 to 1; the open and overdue columns hang on the report day, which is the same as
    // above.
    ReportTable oneDay = readAll(executorLoadReport(*connection, kReportDay.date(), {kReportDay, kReportDay}));
    EXPECT_THAT(rowTexts(oneDay),
                ElementsAre("Белова Е. Н. | 0 | 0 | 0", "Иванов И. П. | 2 | 1 | 1", "Петрова А. С. | 2 | 1 | 0",
                            "Сидоров В. В. | 1 | 1 | 0", "Итого | 5 | 3 | 1"));
}

TEST_P(ReportsTest, APeriodEndingBeforeItBeginsIsRefused) {
    // There is no readAll here: the period is checked when the report is made, before a row is
    // asked for.
    EXPECT_EQ(errorMessage([&] {
                  executorLoadReport(*connection, kReportDay, {DateTime{2026, 3, 5}, DateTime{2026, 3, 4}});
              }),
              "Период задан неверно: 05.03.2026 позже, чем 04.03.2026.");
}

TEST_P(ReportsTest, RegisterExportAsTheGridShowsItThenTheCardsFields) {
    seedReportCardFields(*connection);
    // Separators for cells that are empty to the end of the row. The second incoming document
    // fills its first four of 22 columns, which leaves 18.
    auto emptyCells = [](int count) {
        std::string cells;
        for (int i = 0; i < count; ++i)
            cells += " | ";
        return cells;
    };
    // The last argument asks for the not-done documents only; with false, document 4 is exported
    // although it is done.
    ReportTable incoming = readAll(registerExport(*connection, RegisterSide::incoming(), false));
    EXPECT_EQ(incoming.name, "Входящие");
    EXPECT_THAT(titles(incoming),
                ElementsAre("Номер", "Дата контроля", "Дата", "Тема", "Носитель", "Тип документа", "Отправитель",
                            "Местонахождение", "На исходящее", "Рег. индекс", "Исх. № отправителя",
                            "Исх. дата отправителя", "Листов приложений", "Подписал", "Листов", "Приложений",
                            "Гриф доступа", "Дело по номенклатуре", "Резолюция", "Автор резолюции", "Дата резолюции",
                            "Контролёр"));
    // Names in place of keys; a key of no entry leaves the cell empty, as in the grid.
    EXPECT_THAT(
        rowTexts(incoming),
        ElementsAre("1 | 10.02.2026 | 01.02.2026 | Просрочен давно | Бумага | Письмо | ООО «Вектор» | Архив | "
                    "Исх. 5 | Вх-2026/0001 | 12/345 | 28.01.2026 | 5 | Петров П. П. | 3 | 2 | Для служебного "
                    "пользования | 01-12 | В работу; ответ — к 10.02 | Иванов И. П. | 02.02.2026 | Петрова А. С.",
                    "2 | 11.03.2026 |  | Просрочен вчера" + emptyCells(18),
                    StartsWith("3 | 12.03.2026 |  | Срок сегодня |  |"),
                    StartsWith("4 | 01.01.2026 |  | Выполнен |  |"), StartsWith("5 |  |  | Без срока |  |")));
    // Each cell keeps its kind for a spreadsheet.
    const std::vector<Value>& first = incoming.rows[0];
    // Columns are addressed by position from zero: 11 is the sender's date and 14 the number of
    // sheets. A column put in before them shifts these indexes.
    EXPECT_EQ(incoming.columns[11].kind, ReportCellKind::Date);
    EXPECT_EQ(first[11], Value::text("2026-01-28"));
    EXPECT_EQ(incoming.columns[14].kind, ReportCellKind::Integer);
    EXPECT_EQ(first[14], Value::integer(3));

    ReportTable outgoing = readAll(registerExport(*connection, RegisterSide::outgoing(), false));
    EXPECT_THAT(titles(outgoing),
                ElementsAre("Номер", "Дата контроля", "Дата", "Тема", "Носитель", "Тип документа", "Отправитель",
                            "Местонахождение", "На входящее", "Рег. индекс", "Адресат", "Подписал", "Листов",
                            "Приложений", "Гриф доступа", "Дело по номенклатуре", "Резолюция", "Автор резолюции",
                            "Дата резолюции", "Контролёр"));
    // Column 8 refers to a document of the other register. Here it is a number, while in the
    // incoming register the same place holds text such as "Исх. 5".
    EXPECT_EQ(outgoing.columns[8].kind, ReportCellKind::Integer);
    EXPECT_THAT(rowTexts(outgoing),
                ElementsAre("1 | 10.02.2026 |  | Ответ просрочен |  |  | ООО «Вектор» |  | 1 | 1-исх | ООО «Ромашка» | "
                            "Сидоров В. В. | 1 | 0 |  | 01-12 |  |  |  | Сидоров В. В.",
                            StartsWith("2 | 01.04.2026 |  | Ответ в срок |  |  |  |  |  |  |")));
}

TEST_P(ReportsTest, RegisterExportOfTheNotDoneReadsPageAfterPage) {
    // The not-done filter keeps a document without a mark, as the grid's filter does.
    for (int64_t pageRows : {1, 2, 3, 10000}) {
        // Names the page size in a failure, since the checks are the same for each one.
        SCOPED_TRACE(pageRows);
        ReportTable notDone =
            readAll(registerExport(*connection, RegisterSide::incoming(), true, DateFormat::russian(), pageRows));
        EXPECT_EQ(notDone.title, "Входящие: невыполненные документы");
        std::vector<int64_t> numbers;
        for (const auto& row : notDone.rows)
            numbers.push_back(row[0].asInteger());
        // Document 4 is done and leaves a gap in the middle. A reader that took a page without a
        // matching row for the end of the register would lose document 5.
        EXPECT_THAT(numbers, ElementsAre(1, 2, 3, 5));
    }
}

TEST_P(ReportsTest, AnUpgradedOlderDatabaseCountsDoneOnlyWhatIsDoneSince) {
    // The local connection below hides the fixture's own, so everything in this test runs on the
    // older database. It is declared after the database and so is closed before it.
    TestDatabase older(GetParam());
    auto connection = createOlderDatabase(older);
    // The data has to go in before the upgrade: these are the assignments whose done marks are
    // older than the column for the done date.
    seedReportData(*connection, false);
    upgradeSchema(*connection);
    ReportTable report = readAll(executorLoadReport(*connection, kReportDay.date(), kMarch));
    EXPECT_EQ(report.title, "Нагрузка исполнителей на 12.03.2026, выполнено с 01.03.2026 по 31.03.2026");
    EXPECT_THAT(titles(report), ElementsAre("Исполнитель", "Открытые поручения", "Из них по просроченным документам",
                                            "Выполнено за период"));
    // The assignments done before the upgrade have no done date.
    EXPECT_THAT(rowTexts(report),
                ElementsAre("Белова Е. Н. | 0 | 0 | 0", "Иванов И. П. | 2 | 1 | 0", "Петрова А. С. | 2 | 1 | 0",
                            "Сидоров В. В. | 1 | 1 | 0", "Итого | 5 | 3 | 0"));
    // The upgrade leaves the overdue report as it is on a new database: the same three documents.
    EXPECT_EQ(readAll(overdueReport(*connection, kReportDay.date())).rows.size(), 3u);
}

TEST_P(ReportsTest, EveryReportWritesItsDatesInTheFormatItIsGiven) {
    // Month and day without leading zeros and a year of two digits, so 10.02.2026 becomes 2/10/26
    // and cannot be mistaken for the default format.
    const DateFormat american = *DateFormat::ofPattern("M/d/yy");
    ReportTable overdue = readAll(overdueReport(*connection, kReportDay.date(), american));
    EXPECT_EQ(overdue.title, "Просроченные документы на 3/12/26");
    EXPECT_THAT(rowTexts(overdue),
                ElementsAre(HasSubstr("| 2/10/26 | Просрочен давно"), HasSubstr("| 2/10/26 | Ответ просрочен"),
                            HasSubstr("| 3/11/26 | Просрочен вчера")));
    EXPECT_EQ(overdue.rows[2][2], Value::text("2026-03-11 17:30:00")) << "the cell keeps its date";

    ReportTable load = readAll(executorLoadReport(*connection, kReportDay.date(), kMarch, american));
    EXPECT_EQ(load.title, "Нагрузка исполнителей на 3/12/26, выполнено с 3/1/26 по 3/31/26");
    EXPECT_EQ(load.dates, american);
    // The refusal writes its dates in the given format too, so the format must reach the check of
    // the period and not just the finished table.
    EXPECT_EQ(errorMessage([&] {
                  executorLoadReport(*connection, kReportDay, {DateTime{2026, 3, 5}, DateTime{2026, 3, 4}}, american);
              }),
              "Период задан неверно: 3/5/26 позже, чем 3/4/26.");

    ReportTable incoming = readAll(registerExport(*connection, RegisterSide::incoming(), false, american));
    EXPECT_THAT(rowTexts(incoming)[0], ::testing::StartsWith("1 | 2/10/26 | 2/1/26 | Просрочен давно"));
    // A table read from a report, and a report again from that table, keep its format.
    EXPECT_THAT(rowTexts(readAll(reportOf(incoming)))[0], ::testing::StartsWith("1 | 2/10/26 | 2/1/26 |"));
}

// The engines come from testEngines(), so a new engine added there runs every test of the fixture
// without a change here.
INSTANTIATE_TEST_SUITE_P(Engines, ReportsTest, ::testing::ValuesIn(testEngines()), engineTestName);

TEST(ReportPeriod, MonthOfADay) {
    struct Case {
        DateTime day;
        DateTime from, to;
    };
    // The time of day is dropped from the start of the month. February ends on the 29th in 2024
    // and on the 28th in 2025, and December must end in its own year rather than run into January
    // of the next.
    const Case cases[] = {
        {{2026, 3, 12, 10, 0, 0}, {2026, 3, 1}, {2026, 3, 31}},
        {{2024, 2, 29}, {2024, 2, 1}, {2024, 2, 29}},
        {{2025, 2, 1}, {2025, 2, 1}, {2025, 2, 28}},
        {{2026, 12, 31}, {2026, 12, 1}, {2026, 12, 31}},
    };
    for (const Case& c : cases) {
        ReportPeriod period = ReportPeriod::monthOf(c.day);
        EXPECT_EQ(period.from, c.from) << c.day.toIsoString();
        EXPECT_EQ(period.to, c.to) << c.day.toIsoString();
    }
}

} // namespace
} // namespace docreg::test
