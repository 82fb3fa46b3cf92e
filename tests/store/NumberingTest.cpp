// The registers' numbering: templates read and filled in, refused in the clerk's words; the database's trigger giving
// each inserted document the next index of its year on each engine, keeping an index given by hand, refusing one
// given twice, and leaving a gap only where a document was deleted; and eight desks as processes registering at once.
#include "store/NumberingRules.h"
#include "store/NumberingTemplate.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(NumberingTemplate, FillsInTheYearTheNumberAndTheLiteralText) {
    struct Case {
        const char* text;
        bool yearly;
        int year;
        int64_t number;
        const char* index;
    };
    const Case cases[] = {
        {"Вх-{ГГГГ}/{N:4}", true, 2026, 153, "Вх-2026/0153"},
        {"{N}-исх", false, 2026, 7, "7-исх"},
        {"{ГГ}-{N:3}", true, 2005, 12, "05-012"},           // the year's last two digits, with its zero
        {"{N:2}/{ГГГГ}", true, 2027, 12345, "12345/2027"},  // padding never cuts a longer number
        {"{{{N}}}", false, 2026, 7, "{7}"},                 // braces as text around a field
        {"Исх{{ГГГГ}}-{N}", false, 2026, 7, "Исх{ГГГГ}-7"}, // a field's name in braces, as text
        {"{ГГГГ}.{ГГГГ}.{N:1}", true, 2026, 3, "2026.2026.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NumberingPattern pattern = parseNumberingTemplate(c.text, c.yearly);
        EXPECT_EQ(formatRegIndex(pattern, c.year, c.number), c.index);
    }
}

TEST(NumberingTemplate, ATemplateThatCannotNumberIsRefusedSayingWhatIsWrong) {
    struct Case {
        const char* text;
        bool yearly;
        const char* message; ///< a part of it
    };
    const Case cases[] = {
        {"", false, "Шаблон пуст"},
        {"Вх-{N", false, "Скобка «{» в позиции 4 не закрыта"},
        {"Вх-{ГГГГ/{N}", true, "Скобка «{» в позиции 4 не закрыта"},
        {"Вх}-{N}", false, "Лишняя «}» в позиции 3"},
        {"{Год}-{N}", false, "Неизвестное поле «{Год}» в позиции 1"},
        {"{N}-{N:3}", false, "Номер указан в шаблоне дважды"},
        {"{N:0}", false, "Ширина номера в «{N:0}» должна быть числом от 1 до 20"},
        {"{N:}", false, "Ширина номера в «{N:}»"},
        {"{N:4a}", false, "Ширина номера в «{N:4a}»"},
        {"{N:21}", false, "Ширина номера в «{N:21}»"},
        {"Вх-{ГГГГ}", true, "В шаблоне нет номера"},
        {"{N}-исх", true, "в шаблоне нужен год"},
        {"Вх\t{N}", false, "управляющих символов"},
        {"Входящий документ канцелярии головного офиса-{N:20}", false, "слишком длинный"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseNumberingTemplate(c.text, c.yearly);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

class NumberingTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
        connection = database->connect();
    }

    /// Registers a document of that date ("" for none) and returns its index ("" for none).
    std::string registerOn(const std::string& date, const char* table = "vhod") {
        int64_t number = insertRow(*connection, table, "tema, date_priem",
                                   {Value::text("Письмо"), date.empty() ? Value() : Value::text(date)});
        return indexOf(number, table);
    }
    std::string indexOf(int64_t number, const char* table = "vhod") {
        auto rows = connection->query(std::string("SELECT reg_index FROM ") + table + " WHERE number = ?",
                                      {Value::integer(number)});
        rows->next();
        return rows->isNull(0) ? "" : std::string(rows->textAt(0));
    }

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> connection;
};

TEST_P(NumberingTest, EachDocumentGetsTheNextIndexOfItsYearAndEachYearStartsAgain) {
    EXPECT_EQ(registerOn("2026-03-01"), "") << "a register without a rule numbers nothing";
    writeNumberingRule(*connection, "vhod", {"Вх-{ГГГГ}/{N:4}", true, 1}, 2026);
    writeNumberingRule(*connection, "vihod", {"{N}-исх", false, 41}, 2026);
    EXPECT_EQ(registerOn("2026-12-30"), "Вх-2026/0001");
    EXPECT_EQ(registerOn("2026-12-31 18:00:00"), "Вх-2026/0002");
    EXPECT_EQ(registerOn("2027-01-01"), "Вх-2027/0001");
    EXPECT_EQ(registerOn("2026-12-31"), "Вх-2026/0003") << "a late document of the old year goes on with its year";
    EXPECT_EQ(registerOn("2027-01-02"), "Вх-2027/0002");
    EXPECT_EQ(registerOn("2026-06-01", "vihod"), "41-исх");
    EXPECT_EQ(registerOn("2027-06-01", "vihod"), "42-исх") << "a sequence that does not restart";
    ASSERT_EQ(readNumberingRule(*connection, "vhod", 2027).value().nextValue, 3);
    EXPECT_EQ(readNumberingRule(*connection, "vhod", 2026).value().templateText, "Вх-{ГГГГ}/{N:4}");
    EXPECT_FALSE(readNumberingRule(*database->connect(), "vhod", 2026).value().templateText.empty());

    // A changed rule applies from the next document; the earlier keep theirs.
    writeNumberingRule(*connection, "vhod", {"{ГГ}-{N}", true, 10}, 2027);
    EXPECT_EQ(registerOn("2027-02-01"), "27-10");
    EXPECT_EQ(registerOn("2026-12-31"), "26-4");
    EXPECT_THAT(firstColumn(*connection, "SELECT reg_index FROM vhod WHERE number = 3"), ElementsAre("Вх-2026/0002"));
    // A refused rule changes nothing.
    EXPECT_THROW(writeNumberingRule(*connection, "vhod", {"{N}", true, 1}, 2027), std::invalid_argument);
    EXPECT_EQ(registerOn("2027-02-02"), "27-11");
}

TEST_P(NumberingTest, AnIndexGivenByHandStaysUniqueAndOnlyADeletedDocumentLeavesAGap) {
    writeNumberingRule(*connection, "vhod", {"Вх-{N}", false, 1}, 2026);
    EXPECT_EQ(registerOn("2026-03-01"), "Вх-1");
    int64_t second = insertRow(*connection, "vhod", "tema", {Value::text("Второй")});
    EXPECT_EQ(indexOf(second), "Вх-2") << "without a date: today's year";
    // Given by hand: kept as given, and the sequence goes on.
    insertRow(*connection, "vhod", "tema, reg_index", {Value::text("Вручную"), Value::text("Вх-100-а")});
    EXPECT_EQ(registerOn("2026-03-02"), "Вх-3");
    // Corrected to one another document has: refused, as raw SQL too.
    EXPECT_THROW(connection->execute("UPDATE vhod SET reg_index = 'Вх-1' WHERE number = ?", {Value::integer(second)}),
                 DatabaseError);
    EXPECT_THROW(insertRow(*connection, "vhod", "tema, reg_index", {Value::text("Копия"), Value::text("Вх-3")}),
                 DatabaseError);
    // An insert taken back takes its number back; a deleted document leaves its number unused.
    connection->beginTransaction();
    registerOn("2026-03-03");
    connection->rollback();
    EXPECT_EQ(registerOn("2026-03-04"), "Вх-4");
    connection->execute("DELETE FROM vhod WHERE reg_index = 'Вх-4'");
    EXPECT_EQ(registerOn("2026-03-05"), "Вх-5");
    EXPECT_THAT(firstColumn(*connection, "SELECT reg_index FROM vhod WHERE reg_index LIKE 'Вх-_' ORDER BY reg_index"),
                ElementsAre("Вх-1", "Вх-2", "Вх-3", "Вх-5"));
}

INSTANTIATE_TEST_SUITE_P(Engines, NumberingTest, ::testing::ValuesIn(testEngines()), engineTestName);

/// Eight desks, each a process of its own, register 2,000 documents each into one register at once, one transaction
/// per document; the fake clock of each passes midnight of a new year halfway through its documents.
class NumberingDesksTest : public NumberingTest {
protected:
    void SetUp() override {
        // A file on a disk would time its 16,000 synced commits, not the desks; the server's are in memory too.
        const char* memory = "/dev/shm";
        std::optional<std::string> previous;
        if (const char* set = std::getenv("TMPDIR"))
            previous = set;
        if (std::filesystem::is_directory(memory))
            setenv("TMPDIR", memory, 1);
        NumberingTest::SetUp();
        if (previous)
            setenv("TMPDIR", previous->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
};

constexpr int kDesks = 8;
constexpr int kDocumentsPerDesk = 2000;

TEST_P(NumberingDesksTest, EveryIndexIsUniqueAndEachYearsSequenceRunsWithoutAGap) {
    writeNumberingRule(*connection, "vhod", {"Вх-{ГГГГ}/{N:5}", true, 1}, 2026);
    std::vector<std::unique_ptr<ChildProcess>> desks;
    for (int desk = 0; desk < kDesks; ++desk)
        desks.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{DOCREG_NUMBERING_DESK, database->connectionString(), std::to_string(desk),
                                     std::to_string(kDocumentsPerDesk)}));
    // All of them connected before any registers, so that they do run at once.
    for (auto& desk : desks) {
        std::string line;
        ASSERT_TRUE(desk->readLine(line));
        ASSERT_EQ(line, "ready");
    }
    for (auto& desk : desks)
        desk->writeLine("go");
    for (auto& desk : desks) {
        std::string line;
        ASSERT_TRUE(desk->readLine(line));
        EXPECT_EQ(line, "registered " + std::to_string(kDocumentsPerDesk));
        EXPECT_EQ(desk->finish(), 0);
    }

    std::map<std::string, std::vector<int64_t>> numbersOfYear;
    auto rows = connection->query("SELECT reg_index FROM vhod");
    int64_t documents = 0;
    while (rows->next()) {
        ++documents;
        std::string index(rows->textAt(0));
        ASSERT_EQ(index.substr(0, 5), "Вх-") << index;
        numbersOfYear[index.substr(5, 4)].push_back(std::stoll(index.substr(10)));
    }
    EXPECT_EQ(documents, kDesks * kDocumentsPerDesk);
    EXPECT_EQ(integerOf(*connection, "SELECT count(DISTINCT reg_index) FROM vhod"), documents);
    ASSERT_EQ(numbersOfYear.size(), 2u);
    for (auto& [year, numbers] : numbersOfYear) {
        SCOPED_TRACE(year);
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers.size(), size_t(kDesks * kDocumentsPerDesk / 2));
        for (size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ(numbers[i], int64_t(i) + 1) << "from 1, without a gap or a repeat";
    }
    EXPECT_EQ(integerOf(*connection,
                        "SELECT count(*) FROM vhod WHERE reg_index LIKE 'Вх-2027/%' AND date_priem < '2027-01-01'"),
              0);
}

INSTANTIATE_TEST_SUITE_P(Engines, NumberingDesksTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
