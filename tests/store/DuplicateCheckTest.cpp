// The duplicate check at registration: a table of new documents against two registered ones, on each engine, the
// merely similar finding nothing.
#include "store/DuplicateCheck.h"
#include "tests/common/DocumentDatabase.h"

#include <gmock/gmock.h>

#include <memory>

namespace docreg::test {
namespace {

// Holds no state of its own: each test opens its own database, and the fixture only carries the
// engine.
class DuplicateCheckTest : public ::testing::TestWithParam<Engine> {};

// Registers two letters and runs each candidate against both. A candidate with a sender's number
// is matched by sender, number and sender's date; one without a number by sender, exact subject
// and a window of 30 days either way.
TEST_P(DuplicateCheckTest, NamesTheDocumentALetterRepeatsAndNoneForOneMerelySimilar) {
    DocumentDatabase database(GetParam(), DocumentDatabase::Contents::EmptyTables);
    auto connection = database.connect();
    int64_t vector = insertRow(*connection, "source", "name", {Value::text("ООО «Вектор»")});
    int64_t city = insertRow(*connection, "source", "name", {Value::text("Администрация")});
    // A numbered letter of the sender's, and one without a number.
    int64_t numbered =
        insertRow(*connection, "vhod", "id_source, sender_number, sender_date, tema, date_priem, reg_index",
                  {Value::integer(vector), Value::text("15/7"), Value::text("2026-03-01"), Value::text("О поставке"),
                   Value::text("2026-03-03"), Value::text("Вх-2026/0153")});
    // Received at 09:30, which shows that the window counts calendar days: 8 February is 30 days
    // before 10 March, though more than 30 times 24 hours lie between its midnight and that time.
    int64_t plain =
        insertRow(*connection, "vhod", "id_source, tema, date_priem",
                  {Value::integer(city), Value::text("Приглашение на совещание"), Value::text("2026-03-10 09:30:00")});
    struct Case {
        const char* what;
        IncomingDocument document;
        std::optional<int64_t> duplicate;
    };
    // Each document lists sender, sender's number, sender's date, subject and date of receipt. The
    // first case matches despite another subject and a later receipt, so neither counts once a
    // number is given. From 10 March, 9 April is day 30 and matches; 10 April is day 31 and does
    // not.
    const Case cases[] = {
        {"the same sender, number and date", {vector, "15/7", "2026-03-01", "Другая тема", "2026-04-20"}, numbered},
        {"another number", {vector, "15/8", "2026-03-01", "О поставке", "2026-03-03"}, std::nullopt},
        {"the same number of another sender", {city, "15/7", "2026-03-01", "О поставке", "2026-03-03"}, std::nullopt},
        {"the same number of another date", {vector, "15/7", "2026-03-02", "О поставке", "2026-03-03"}, std::nullopt},
        {"the same number without its date", {vector, "15/7", "", "О поставке", "2026-03-03"}, std::nullopt},
        {"no number, the same subject 30 days on", {city, "", "", "Приглашение на совещание", "2026-04-09"}, plain},
        {"no number, the same subject 30 days before", {city, "", "", "Приглашение на совещание", "2026-02-08"}, plain},
        {"no number, the same subject 31 days on",
         {city, "", "", "Приглашение на совещание", "2026-04-10"},
         std::nullopt},
        {"no number, a similar subject", {city, "", "", "Приглашение на совещания", "2026-03-10"}, std::nullopt},
        {"no number, the subject of another sender",
         {vector, "", "", "Приглашение на совещание", "2026-03-10"},
         std::nullopt},
        {"a number, where the other letter had none",
         {city, "12", "2026-03-09", "Приглашение на совещание", "2026-03-10"},
         std::nullopt},
        {"no sender", {std::nullopt, "15/7", "2026-03-01", "О поставке", "2026-03-03"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<PossibleDuplicate> found = findPossibleDuplicate(*connection, c.document);
        // An assertion rather than an expectation, because the lines below dereference both
        // optionals.
        ASSERT_EQ(found.has_value(), c.duplicate.has_value());
        if (!found)
            continue;
        EXPECT_EQ(found->number, *c.duplicate);
        // The flag tells which of the two rules matched, and the candidate's own number decides
        // that: with one it is true, without one false.
        EXPECT_EQ(found->bySenderNumber, !c.document.senderNumber.empty());
    }
    std::optional<PossibleDuplicate> first = findPossibleDuplicate(*connection, cases[0].document);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->regIndex, "Вх-2026/0153");
    // The date of receipt, not the sender's date of 2026-03-01.
    EXPECT_EQ(first->date, "2026-03-03");
}

// Asks the engine for its plan and looks for the index name in it, so a dropped index or a changed
// column list fails here instead of only slowing registration down.
TEST_P(DuplicateCheckTest, EachKindOfMatchReadsAnIndexOfItsOwn) {
    DocumentDatabase database(GetParam(), DocumentDatabase::Contents::EmptyTables);
    auto connection = database.connect();
    struct Case {
        const char* where;
        const char* index;
    };
    // Neither index name is contained in the other, so a plan that uses the wrong index cannot
    // pass the substring check.
    const Case cases[] = {
        {"id_source = 1 AND sender_number = 'a' AND sender_date = '2026-03-01'", "vhod_duplicates"},
        {"id_source = 1 AND tema = 'b' AND date_priem >= '2026-03-01' AND date_priem < '2026-04-01'",
         "vhod_duplicate_subjects"},
    };
    // The server plans by what it knows of the rows: many senders, each with letters of many numbers and subjects.
    if (GetParam() == Engine::Postgres) {
        // Gives 20000 letters from 50 senders, 400 each, every one with its own number and
        // subject. On an almost empty table PostgreSQL would prefer a sequential scan, whatever
        // indexes exist.
        connection->execute("INSERT INTO vhod (id_source, sender_number, sender_date, tema, date_priem) SELECT g % 50, "
                            "'n' || g, DATE '2026-01-01' + g % 300, 't' || g, DATE '2026-01-01' + g % 300 "
                            "FROM generate_series(1, 20000) g");
        // Refreshes the statistics the planner works from; without them its choice could rest on
        // the state before the bulk insert.
        connection->execute("ANALYZE vhod");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        std::string plan;
        std::string query = std::string("SELECT number FROM vhod WHERE ") + c.where;
        auto rows = connection->query((GetParam() == Engine::Sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + query);
        while (rows->next())
            plan += std::string(rows->textAt(GetParam() == Engine::Sqlite ? 3 : 0)) + "\n";
        // SQLite describes each plan step in the fourth column of EXPLAIN QUERY PLAN, PostgreSQL
        // in the single column of EXPLAIN, hence the index 3 or 0 used above.
        EXPECT_THAT(plan, ::testing::HasSubstr(c.index)) << plan;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DuplicateCheckTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
