// The register export as CSV on every engine: the cells read straight from the query come out as the same rows read
// one by one do, with quotes, dates, Cyrillic, empty cards and names of no entry, in blocks of any size over numbers
// with gaps; another desk's save during an export of a SQLite file is not held back by it; and a failing write stops
// it.
#include "db/ConnectionFactory.h"
#include "reports/RegisterExport.h"
#include "sheets/CsvWriter.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ReportData.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string csvOf(Report report) {
    std::ostringstream out;
    writeCsv(report, out);
    return out.str();
}

/// The report's rows read `rows` at a time into blocks, a line of cells each as the files show them; every block but
/// the last must be full. `afterBlock` runs after each full one.
std::string blockLines(Report report, size_t rows, const std::function<void()>& afterBlock = {}) {
    std::string lines;
    RowBlock block;
    for (size_t read = rows; read == rows;) {
        read = report.rows->nextRows(block, report.columns, rows);
        EXPECT_EQ(block.rows(), read);
        RowBlock::Reader cells(block);
        for (size_t row = 0; row < read; ++row) {
            for (size_t i = 0; i < block.columns(); ++i) {
                appendBlockCellText(lines, cells.next(), report.dates);
                lines += '|';
            }
            lines += '\n';
        }
        if (afterBlock && read == rows)
            afterBlock();
    }
    return lines;
}

/// The same lines from rows read one by one.
std::string rowLines(const ReportTable& table) {
    std::string lines;
    for (const std::vector<Value>& row : table.rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            appendReportCellText(lines, row[i], table.columns[i].kind, table.dates);
            lines += '|';
        }
        lines += '\n';
    }
    return lines;
}

class CsvExportTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
        connection = database->connect();
        seedReportData(*connection);
        seedReportCardFields(*connection);
        // A subject that needs quotes, a time of day, and of the card only a date.
        insertRow(*connection, "vhod", "tema, date_control, date_priem, id_source, resolution_date",
                  {Value::text("Счёт \"срочно\"\nвторая строка"), Value::text("2026-03-11 09:05:00"),
                   Value::text("2026-03-01"), Value::integer(1), Value::text("2026-03-02 08:00:00")});
    }

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> connection;
};

TEST_P(CsvExportTest, TheRegisterComesOutAsItsRowsReadOneByOne) {
    if (GetParam() == Engine::Sqlite)
        // SQLite keeps whatever text a date column is given: one that is no date shows as nothing.
        connection->execute("UPDATE vhod SET date_priem = ? WHERE number = 3", {Value::text("вчера")});

    const std::string incoming = csvOf(registerExport(*connection, RegisterSide::incoming(), false));
    EXPECT_THAT(incoming,
                HasSubstr("\r\n1;10.02.2026;01.02.2026;Просрочен давно;Бумага;Письмо;ООО «Вектор»;Архив;Исх. 5;"
                          "Вх-2026/0001;12/345;28.01.2026;5;Петров П. П.;3;2;Для служебного пользования;"
                          "01-12;\"В работу; ответ — к 10.02\";Иванов И. П.;02.02.2026;Петрова А. С.\r\n"));
    // A sender and an access mark of no entry leave their cells empty.
    EXPECT_THAT(incoming, HasSubstr("\r\n2;11.03.2026;;Просрочен вчера" + std::string(18, ';') + "\r\n"));
    EXPECT_THAT(incoming, HasSubstr("\r\n3;12.03.2026;;Срок сегодня;"));
    EXPECT_THAT(incoming, HasSubstr("\r\n6;11.03.2026;01.03.2026;\"Счёт \"\"срочно\"\"\nвторая строка\";;;"
                                    "ООО «Вектор»;;" +
                                    std::string(12, ';') + "02.03.2026;\r\n"));

    for (const RegisterSide& side : {RegisterSide::incoming(), RegisterSide::outgoing()})
        for (int64_t pageRows : {1, 2, 10000}) {
            SCOPED_TRACE(std::string(side.isIncoming() ? "incoming, " : "outgoing, ") + std::to_string(pageRows));
            const DateFormat american = *DateFormat::ofPattern("M/d/yy");
            Report direct = registerExport(*connection, side, false, american, pageRows);
            ReportTable rowByRow = readAll(registerExport(*connection, side, false, american, pageRows));
            EXPECT_EQ(csvOf(std::move(direct)), csvOf(reportOf(rowByRow)));
            EXPECT_EQ(csvOf(registerExport(*connection, side, true, american, pageRows)),
                      csvOf(reportOf(readAll(registerExport(*connection, side, true, american, pageRows)))));
        }
}

TEST_P(CsvExportTest, BlocksOfAnySizeOverNumbersWithGapsHoldTheRowsInTheirOrder) {
    for (int i = 0; i < 20; ++i)
        insertRow(*connection, "vhod", "tema, IsDo",
                  {Value::text("Документ " + std::to_string(i)), Value::integer(i % 3 == 0)});
    // A gap of one number, and one wider than the narrower pieces of numbers read at a time.
    connection->execute("DELETE FROM vhod WHERE number IN (2, 9, 10, 11, 12, 13)");
    for (const RegisterSide& side : {RegisterSide::incoming(), RegisterSide::outgoing()})
        for (bool notDoneOnly : {false, true})
            for (int64_t pageRows : {1, 2, 3, 4, 10000})
                for (size_t blockRows : {1, 2, 3, 4, 4096}) {
                    SCOPED_TRACE(std::string(side.isIncoming() ? "incoming" : "outgoing") +
                                 (notDoneOnly ? ", not done" : "") + ", pages of " + std::to_string(pageRows) +
                                 ", blocks of " + std::to_string(blockRows));
                    const std::string expected = rowLines(
                        readAll(registerExport(*connection, side, notDoneOnly, DateFormat::russian(), pageRows)));
                    EXPECT_EQ(
                        blockLines(registerExport(*connection, side, notDoneOnly, DateFormat::russian(), pageRows),
                                   blockRows),
                        expected);
                }
}

INSTANTIATE_TEST_SUITE_P(Engines, CsvExportTest, ::testing::ValuesIn(testEngines()), engineTestName);

TEST(CsvExportBesideADesk, AnotherDesksSaveDuringTheExportOfAFileGoesThroughAtOnce) {
    DocumentDatabase database(Engine::Sqlite, DocumentDatabase::Contents::EmptyTables);
    auto connection = database.connect();
    constexpr int kDocuments = 40;
    for (int i = 1; i <= kDocuments; ++i)
        insertRow(*connection, "vhod", "tema", {Value::text("Документ " + std::to_string(i))});
    auto desk = database.connect();

    // Pieces of 4 numbers, read by the three connections in turn, in blocks of 4 rows: the desk saves after the
    // first block, while the readers are at most a few pieces ahead, so the document it changes is still to be read.
    constexpr size_t kRows = 4;
    bool savedDuringTheExport = false;
    bool asked = false;
    const std::string exported = blockLines(
        registerExport(*connection, RegisterSide::incoming(), false, DateFormat::russian(), kRows), kRows, [&] {
            if (asked)
                return;
            asked = true;
            // Behind a lock held throughout, this waits its 5 s and fails as locked.
            desk->execute("UPDATE vhod SET tema = 'Изменено' WHERE number = 40");
            savedDuringTheExport = true;
        });

    EXPECT_TRUE(savedDuringTheExport);
    // Every document once, in the numbers' order, the one saved meanwhile with its new subject.
    std::vector<std::string> numbers;
    std::istringstream lines(exported);
    for (std::string line; std::getline(lines, line);)
        numbers.push_back(line.substr(0, line.find('|')));
    std::vector<std::string> expected;
    for (int i = 1; i <= kDocuments; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(numbers, expected);
    EXPECT_THAT(exported, HasSubstr("\n40|||Изменено|"));
}

/// A stream that takes `room` bytes and then fails, as a full disk does.
class FullDisk : public std::streambuf {
public:
    explicit FullDisk(size_t room) : room_(room) {}

protected:
    std::streamsize xsputn(const char*, std::streamsize count) override {
        if (static_cast<size_t>(count) > room_)
            return 0;
        room_ -= static_cast<size_t>(count);
        return count;
    }
    int_type overflow(int_type) override { return traits_type::eof(); }

private:
    size_t room_;
};

TEST(CsvWrite, AFailedWriteStopsTheExportWithItsError) {
    // Rows enough for many blocks, so that the write fails while more are being read.
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 50000; ++i)
        rows.push_back({Value::integer(i), Value::text("Запрос сведений")});
    Report report{"Отчёт",
                  "Отчёт",
                  {{"Номер", ReportCellKind::Integer}, {"Тема", ReportCellKind::Text}},
                  heldRows(std::move(rows))};
    FullDisk disk(100'000);
    std::ostream out(&disk);
    out.exceptions(std::ios::badbit);
    EXPECT_THROW(writeCsv(report, out), std::ios::failure);
}

} // namespace
} // namespace docreg::test
