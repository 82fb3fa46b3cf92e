// The register export as CSV on every engine: the cells read straight from the query come out as the same rows read
// one by one do, with quotes, dates, Cyrillic, empty cards and names of no entry; and a failing write stops it.
#include "reports/RegisterExport.h"
#include "sheets/CsvWriter.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ReportData.h"

#include <gmock/gmock.h>

#include <sstream>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;

std::string csvOf(Report report) {
    std::ostringstream out;
    writeCsv(report, out);
    return out.str();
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

INSTANTIATE_TEST_SUITE_P(Engines, CsvExportTest, ::testing::ValuesIn(testEngines()), engineTestName);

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
