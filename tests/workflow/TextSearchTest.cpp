// The text search on both engines: one table of queries with the documents each finds (the same on SQLite and
// PostgreSQL) or the message it is refused with; the index following every change of a document's text; the order
// of the hits; the marks of the matched words; an upgraded database searched.
#include "workflow/TextSearch.h"

#include "store/SchemaUpgrade.h"
#include "store/TextSearchSchema.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/OlderSchema.h"
#include "tests/common/SearchDocuments.h"
#include "workflow/SearchMarks.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Found = std::vector<std::string>;

/// Each hit as "in 2" or "out 1".
Found found(Connection& connection, std::string_view text, SearchOrder order = SearchOrder::Newest) {
    Found out;
    for (const SearchHit& hit : searchDocuments(connection, parseSearchQuery(text), order, 100))
        out.push_back((hit.incoming ? "in " : "out ") + std::to_string(hit.number));
    return out;
}

/// The refusal's message; "" when the query is taken.
std::string refusal(std::string_view text) {
    try {
        parseSearchQuery(text);
    } catch (const SearchQueryError& error) {
        return error.what();
    }
    return "";
}

std::string manyWords(int count, bool distinct) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (distinct ? "слово" + std::to_string(i) : std::string("письмо")) + " ";
    return text;
}

class TextSearchTest : public SearchDocumentsTest {};

TEST_P(TextSearchTest, EachQueryFindsItsDocumentsNewestFirst) {
    struct Case {
        std::string query;
        Found found;
    };
    const Case cases[] = {
        // Word forms, in both directions, and any case.
        {"письмо", {"out 2", "in 4"}},
        {"ПИСЬМАМИ", {"out 2", "in 4"}},
        {"посланный", {"in 4"}},
        // «ё» and «е» alike, in the text and in the query.
        {"ёлка", {"in 1"}},
        {"елках", {"in 1"}},
        {"Ёлкиной", {"in 4"}},
        // A phrase as written; the same words apart or in other forms are not it.
        {"\"акт сверки\"", {"in 2"}},
        {"\"Акт Сверки Расчётов\"", {"in 2"}},
        {"\"сверки акт\"", {}},
        {"\"акт и сверки\"", {"in 3"}},
        {"акт сверки", {"in 3", "in 2"}},
        // Prefixes.
        {"прокур*", {"out 2", "in 1"}},
        {"ПРОКУР*", {"out 2", "in 1"}},
        {"ленинск* район", {"out 2", "in 1"}},
        // Exclusion of a word in any form, and of a phrase.
        {"акт -расчёты", {"in 3"}},
        {"акт -\"акт сверки\"", {"in 3"}},
        {"письмо -прокуратура", {"in 4"}},
        // Latin words with the English stemmer; the sender's name.
        {"run project", {"out 1"}},
        {"REPORT", {"out 1"}},
        {"acme", {"out 1", "in 4"}},
        // Numbers and the signs between them.
        {"15/3-к", {"in 4"}},
        {"№ 15", {"in 4"}},
        {"2026", {"in 2"}},
        {"15/3*", {"in 4"}},
        // The reference lists, the executors and the links.
        {"ромашка", {"in 3", "in 2"}},
        {"бумага письмо", {"in 4"}},
        {"иванов", {"out 1"}},
        {"77", {"in 4"}},
        // Small words are left out beside others, but a phrase keeps them.
        {"и акт", {"in 3", "in 2"}},
        // Not found at all.
        {"бухгалтерия", {}},
        // One word 10,000 times is that word.
        {manyWords(10000, false), {"out 2", "in 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.substr(0, 60));
        EXPECT_EQ(found(*connection, c.query), c.found);
    }
}

TEST_P(TextSearchTest, AQueryThatCannotBeSearchedIsRefusedInWords) {
    struct Case {
        std::string query;
        std::string message;
    };
    const Case cases[] = {
        {"", "Введите слова для поиска"},
        {"   \t ", "Введите слова для поиска"},
        {"— № «»", "Введите слова для поиска"},
        {"и в на", "только короткие служебные слова"},
        {"-письмо", "только исключает слова"},
        {"\"акт сверки", "Кавычка не закрыта"},
        {"акт \"сверки", "Кавычка не закрыта"},
        {manyWords(10000, true), "больше 64 слов"},
        {std::string("письмо\0прокуратура", 19), "нулевой символ"},
        {"письмо \xff\xfe", "не текст UTF-8"},
        {"\xd0", "не текст UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.substr(0, 60));
        EXPECT_THAT(refusal(c.query), HasSubstr(c.message));
    }
}

TEST_P(TextSearchTest, EngineSyntaxInTheTextIsOnlyText) {
    // Words the engines' query languages would take for operators, columns or quotes.
    for (const char* query : {"NOT письмо", "body:акт", "акт OR сверки", "NEAR(акт сверки)", "акт & !сверки",
                              "'акт' <-> 'сверки'", "акт)", "^акт", "\"\"\"\"", "прокур**", "-"}) {
        SCOPED_TRACE(query);
        try {
            searchDocuments(*connection, parseSearchQuery(query), SearchOrder::Newest, 100);
        } catch (const SearchQueryError&) {
            // Refused in words, as any query of no searchable word is.
        }
    }
    // "not" is a word like any other, which no document holds.
    EXPECT_THAT(found(*connection, "NOT письмо"), ElementsAre());
    EXPECT_THAT(found(*connection, "письмо -NOT"), ElementsAre("out 2", "in 4"));
    EXPECT_THAT(found(*connection, "акт OR сверки"), ElementsAre("in 3", "in 2"));
    EXPECT_THAT(found(*connection, "body:акт"), ElementsAre());
}

TEST_P(TextSearchTest, TheIndexFollowsEveryChangeOfADocumentsText) {
    // A new document, a changed subject, a deleted one.
    int64_t added = insertRow(*connection, "vhod", "tema, IsDo", {Value::text("Жалоба жильцов"), Value::integer(0)});
    EXPECT_THAT(found(*connection, "жалобы"), ElementsAre("in " + std::to_string(added)));
    connection->execute("UPDATE vhod SET tema = ? WHERE number = ?", {Value::text("Заявление"), Value::integer(added)});
    EXPECT_THAT(found(*connection, "жалобы"), ElementsAre());
    EXPECT_THAT(found(*connection, "заявления"), ElementsAre("in " + std::to_string(added)));
    // A column that held nothing given a text, then set to the text it holds.
    connection->execute("UPDATE vhod SET descr = ? WHERE number = ?", {Value::text("Срочно"), Value::integer(added)});
    EXPECT_THAT(found(*connection, "срочно"), ElementsAre("in " + std::to_string(added)));
    connection->execute("UPDATE vhod SET descr = descr, tema = tema WHERE number = ?", {Value::integer(added)});
    EXPECT_THAT(found(*connection, "срочно заявление"), ElementsAre("in " + std::to_string(added)));
    connection->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(added)});
    EXPECT_THAT(found(*connection, "заявления"), ElementsAre());

    // A renamed sender, type and medium reach every document that names them.
    connection->execute("UPDATE source SET name = ? WHERE number = 2", {Value::text("ООО «Василёк»")});
    EXPECT_THAT(found(*connection, "ромашка"), ElementsAre());
    EXPECT_THAT(found(*connection, "василек"), ElementsAre("in 3", "in 2"));
    connection->execute("UPDATE type_doc SET name = ? WHERE number = 1", {Value::text("Телеграмма")});
    EXPECT_THAT(found(*connection, "телеграммы"), ElementsAre("in 4"));
    connection->execute("UPDATE nosit SET name = ? WHERE number = 1", {Value::text("Дискета")});
    EXPECT_THAT(found(*connection, "дискета"), ElementsAre("in 4"));

    // Executors given, renamed and taken away.
    insertRow(*connection, "VihodMakers", "id_vihod, id_makers, date2, IsDo",
              {Value::integer(2), Value::integer(1), Value::text("2026-02-12"), Value::integer(0)});
    EXPECT_THAT(found(*connection, "ёлкина"), ElementsAre("out 2", "in 4"));
    connection->execute("UPDATE makers SET FIO = ? WHERE number = 1", {Value::text("Берёзкина И. А.")});
    EXPECT_THAT(found(*connection, "ёлкина"), ElementsAre());
    EXPECT_THAT(found(*connection, "березкина"), ElementsAre("out 2", "in 4"));
    connection->execute("DELETE FROM VhodMakers WHERE id_vhod = 4");
    EXPECT_THAT(found(*connection, "березкина"), ElementsAre("out 2"));

    // A done mark set by the recompute changes no text, and the document stays found.
    connection->execute("UPDATE vhod SET IsDo = ? WHERE number = 2", {Value::integer(1)});
    EXPECT_THAT(found(*connection, "\"акт сверки\""), ElementsAre("in 2"));
}

TEST_P(TextSearchTest, RelevanceOrderPutsTheBetterMatchFirst) {
    // Incoming 1 names the district twice (its sender and its content), the newer outgoing 2 once (its sender).
    EXPECT_THAT(found(*connection, "район", SearchOrder::Relevance), ElementsAre("in 1", "out 2"));
    EXPECT_THAT(found(*connection, "район"), ElementsAre("out 2", "in 1"));
    std::vector<SearchHit> hits = searchDocuments(*connection, parseSearchQuery("письмо"), SearchOrder::Newest, 1);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].number, 2);
    EXPECT_FALSE(hits[0].incoming);
    EXPECT_EQ(hits[0].subject, "Ответ прокурору");
    EXPECT_EQ(hits[0].sender, "Прокуратура Ленинского района");
    ASSERT_TRUE(hits[0].date);
    EXPECT_EQ(hits[0].date->toIsoDate(), "2026-02-06");
}

TEST_P(TextSearchTest, AnUpgradedDatabaseFindsTheDocumentsItHeldBefore) {
    TestDatabase older(GetParam());
    auto connection = createOlderDatabase(older, 4);
    insertRow(*connection, "source", "name", {Value::text("Налоговая инспекция")});
    insertRow(*connection, "vhod", "tema, id_source, IsDo",
              {Value::text("Требование"), Value::integer(1), Value::integer(0)});
    EXPECT_FALSE(hasTextSearch(*connection));
    upgradeSchema(*connection);
    EXPECT_TRUE(hasTextSearch(*connection));
    EXPECT_THAT(found(*connection, "требования налоговой"), ElementsAre("in 1"));
}

INSTANTIATE_TEST_SUITE_P(Engines, TextSearchTest, ::testing::ValuesIn(testEngines()), engineTestName);

/// The marks of the matched words, which need no database.
TEST(SearchMarksTest, MarksEachWordTheQueryAsksFor) {
    struct Case {
        std::string query;
        std::string text;
        std::vector<std::string> marked;
    };
    const Case cases[] = {
        {"письмо", "Письма и письмами", {"Письма", "письмами"}},
        {"ёлка", "ЕЛКИ для школ", {"ЕЛКИ"}},
        {"\"акт сверки\"", "Акт сверки и сверка", {"Акт", "сверки"}},
        {"прокур*", "прокурору из прокуратуры", {"прокурору", "прокуратуры"}},
        {"акт -сверка", "акт сверки", {"акт"}},
        {"15/3-к", "№ 15/3-к", {"15", "3", "к"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        std::vector<std::string> marked;
        for (auto [begin, end] : matchedWords(c.text, parseSearchQuery(c.query)))
            marked.push_back(c.text.substr(begin, end - begin));
        EXPECT_EQ(marked, c.marked);
    }
}

} // namespace
} // namespace docreg::test
