// Numbering the documents a register held before its rule, on each engine: oldest first in each year's sequence (or
// in one that never restarts), after the documents the rule numbered already, the counters moved on so that the next
// insert continues after them; a dry run, a second run and a clash with an index given change nothing.
#include "store/ExistingNumbering.h"
#include "db/DatabaseError.h"
#include "store/NumberingRules.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"

#include <gmock/gmock.h>

#include <map>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const DateTime kToday{2026, 12, 25};

struct Document {
    const char* date;     ///< "" for none
    bool beforeTheRule;   ///< inserted before the register had a rule, so without an index
    const char* expected; ///< its index once the register is numbered
};

struct Case {
    const char* name;
    const char* table;
    NumberingRule rule;
    int ruleYear;
    std::vector<Document> documents; ///< inserted in this order: the numbers 1, 2, ...
    /// Each counter's last number once numbered, as "year:last" (year 0 where the sequence never restarts).
    std::vector<std::string> counters;
    /// A document inserted afterwards: its date, and the index the database gives it.
    const char* nextDate;
    const char* nextIndex;
};

const Case kCases[] = {
    {"yearly across two years",
     "vhod",
     {"Вх-{ГГГГ}/{N:3}", true, 1},
     2025,
     {{"2025-12-30", true, "Вх-2025/003"},
      {"2026-01-05 09:00:00", true, "Вх-2026/001"},
      {"2025-03-01", true, "Вх-2025/002"},
      {"", true, "Вх-2026/003"},                    // undated: today's year, after the dated
      {"2026-01-05 09:00:00", true, "Вх-2026/002"}, // the same date: by number
      {"2025-06-01", false, "Вх-2025/001"}},        // numbered by the rule as it was inserted
     {"2025:3", "2026:3"},
     "2025-07-01",
     "Вх-2025/004"},
    {"one sequence over the years",
     "vihod",
     {"{N}-исх", false, 41},
     2026,
     {{"2026-01-10", true, "43-исх"},
      {"2025-11-02", true, "42-исх"},
      {"2026-02-01", false, "41-исх"},
      {"", true, "44-исх"}},
     {"0:44"},
     "2024-01-01",
     "45-исх"},
    {"a new year the rule has no counter for yet",
     "vhod",
     {"{ГГ}-{N}", true, 7},
     2026,
     {{"2027-01-02", true, "27-1"}, {"2026-05-05", true, "26-8"}, {"2026-05-06", false, "26-7"}},
     {"2026:8", "2027:1"},
     "2027-03-01",
     "27-2"},
};

class ExistingNumberingTest : public ::testing::TestWithParam<Engine> {
protected:
    /// A database with the case's documents and rule, as the case says.
    void makeDatabase(const Case& c) {
        database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
        connection = database->connect();
        for (bool beforeTheRule : {true, false}) {
            if (!beforeTheRule)
                writeNumberingRule(*connection, c.table, c.rule, c.ruleYear);
            for (size_t i = 0; i < c.documents.size(); ++i)
                if (c.documents[i].beforeTheRule == beforeTheRule)
                    insertDocument(c.table, static_cast<int64_t>(i + 1), c.documents[i].date, c.documents[i].expected);
        }
        connection->setCounterValue(c.table, "number", static_cast<int64_t>(c.documents.size()));
    }

    /// Inserts document `number` with its expected index as its subject.
    void insertDocument(const char* table, int64_t number, const char* date, const char* expected) {
        connection->execute(std::string("INSERT INTO ") + table + " (number, tema, date_priem) VALUES (?, ?, ?)",
                            {Value::integer(number), Value::text(expected), *date ? Value::text(date) : Value()});
    }

    /// Each document's subject (its expected index) with its index, by number.
    std::vector<std::string> indexes(const char* table) {
        return firstColumn(*connection, std::string("SELECT tema || ' = ' || coalesce(reg_index, '-') FROM ") + table +
                                            " ORDER BY number");
    }

    std::vector<std::string> counters(const char* table) {
        return firstColumn(*connection,
                           "SELECT CAST(counter_year AS TEXT) || ':' || CAST(last_value AS TEXT) FROM "
                           "numbering_counter WHERE register_name = ? ORDER BY counter_year",
                           {Value::text(table)});
    }

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> connection;
};

TEST_P(ExistingNumberingTest, NumbersTheOldestFirstInEachSequenceAndTheNextInsertContinues) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        makeDatabase(c);
        std::vector<std::string> before = databaseDump(*connection);

        ExistingNumbering dry = numberExistingDocuments(*connection, c.table, kToday, true);
        EXPECT_EQ(databaseDump(*connection), before) << "a dry run changes nothing";

        ExistingNumbering done = numberExistingDocuments(*connection, c.table, kToday, false);
        std::vector<std::string> expected;
        size_t unnumbered = 0;
        for (const Document& document : c.documents) {
            expected.push_back(std::string(document.expected) + " = " + document.expected);
            unnumbered += document.beforeTheRule;
        }
        EXPECT_EQ(indexes(c.table), expected);
        EXPECT_EQ(counters(c.table), c.counters);
        ASSERT_EQ(done.documents.size(), unnumbered);
        ASSERT_EQ(dry.documents.size(), unnumbered);
        for (size_t i = 0; i < unnumbered; ++i) {
            EXPECT_EQ(dry.documents[i].number, done.documents[i].number);
            EXPECT_EQ(dry.documents[i].regIndex, done.documents[i].regIndex) << "the dry run says what is done";
        }
        EXPECT_EQ(integerOf(*connection, std::string("SELECT count(DISTINCT reg_index) FROM ") + c.table),
                  static_cast<int64_t>(c.documents.size()));

        // Another desk's connection inserts as a clerk would, by raw SQL: the trigger goes on after the numbered.
        auto desk = database->connect();
        int64_t next = insertRow(*desk, c.table, "tema, date_priem", {Value::text("Новый"), Value::text(c.nextDate)});
        EXPECT_THAT(firstColumn(*desk, std::string("SELECT reg_index FROM ") + c.table + " WHERE number = ?",
                                {Value::integer(next)}),
                    ElementsAre(c.nextIndex));

        // A second run finds nothing to number and moves no counter.
        before = databaseDump(*connection);
        ExistingNumbering again = numberExistingDocuments(*connection, c.table, kToday, false);
        EXPECT_TRUE(again.documents.empty());
        EXPECT_TRUE(again.counters.empty());
        EXPECT_EQ(databaseDump(*connection), before);
    }
}

TEST_P(ExistingNumberingTest, AClashWithAnIndexGivenAlreadyIsRefusedAndChangesNothing) {
    database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
    connection = database->connect();
    insertDocument("vhod", 1, "2026-02-01", "старый");
    insertDocument("vhod", 2, "2026-02-02", "старый");
    writeNumberingRule(*connection, "vhod", {"Вх-{ГГГГ}/{N}", true, 1}, 2026);
    // An index corrected by hand to one the sequence has not reached yet.
    connection->execute("INSERT INTO vhod (number, tema, date_priem, reg_index) VALUES (3, 'вручную', "
                        "'2026-03-01', 'Вх-2026/2')");
    std::vector<std::string> before = databaseDump(*connection);
    for (bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun);
        DatabaseError refused = thrownError([&] { numberExistingDocuments(*connection, "vhod", kToday, dryRun); });
        EXPECT_THAT(refused.what(), HasSubstr("Nothing was numbered in the register vhod: 1 indexes would clash"));
        EXPECT_THAT(refused.what(), HasSubstr("document 2 would get Вх-2026/2, which document 3 has"));
        EXPECT_EQ(databaseDump(*connection), before);
        EXPECT_FALSE(connection->inTransaction());
    }
}

TEST_P(ExistingNumberingTest, ARegisterWithoutARuleIsRefused) {
    database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
    connection = database->connect();
    insertDocument("vihod", 1, "2026-02-01", "без индекса");
    EXPECT_THAT(errorMessage([&] { numberExistingDocuments(*connection, "vihod", kToday, false); }),
                HasSubstr("The register vihod has no numbering rule"));
    EXPECT_THAT(firstColumn(*connection, "SELECT coalesce(reg_index, '-') FROM vihod"), ElementsAre("-"));
    EXPECT_FALSE(connection->inTransaction());
}

INSTANTIATE_TEST_SUITE_P(Engines, ExistingNumberingTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
