// The text index's rules that the database keeps: on a server the text is split into words at exactly the characters
// where the program splits it (so that both engines find the same documents), and the index on either engine holds
// a document's stems beside its exact forms, read back by raw SQL.
#include "store/TextSearchSchema.h"
#include "db/SearchWords.h"
#include "tests/common/DocumentDatabase.h"

#include <gmock/gmock.h>

#include <sstream>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> programWords(const std::string& text) {
    std::vector<std::string> forms;
    for (const SearchWord& word : searchWords(text))
        forms.push_back(word.form);
    return forms;
}

class ServerWordsTest : public PostgresOnlyTest {};

TEST_F(ServerWordsTest, TheServerSplitsAndFoldsTextAsTheProgramDoes) {
    DocumentDatabase database(Engine::Postgres, DocumentDatabase::Contents::EmptyTables);
    auto connection = database.connect();
    const std::string texts[] = {
        "Акт сверки № 15/3-к от 01.02.2026",
        "«Ёлки»,ЁЖИК—ёж…и\u00a0неразрывный\u00adмягкий",
        "e-mail: info@acme.com; http://x.ru/a_b?c=d",
        "Çà va, Müller & Søn (ГмбХ) [1] {2} <3> 'кавычки' \"двойные\"",
        "смайл\U0001F600между\u2116номер\u00a7параграф\u00b0градус",
        "tab\tnewline\nreturn\rend",
        "й и\u0306 — составная буква",
        "x² ½ ³ µ ß ÿ",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        auto rows = connection->query("SELECT docreg_search_text(?)", {Value::text(text)});
        ASSERT_TRUE(rows->next());
        std::vector<std::string> server;
        std::istringstream words{std::string(rows->textAt(0))};
        for (std::string word; words >> word;)
            server.push_back(word);
        EXPECT_EQ(server, programWords(text));
    }
}

class TextIndexTest : public ::testing::TestWithParam<Engine> {};

TEST_P(TextIndexTest, HoldsTheStemsBesideTheExactForms) {
    DocumentDatabase database(GetParam(), DocumentDatabase::Contents::EmptyTables);
    auto connection = database.connect();
    insertRow(*connection, "vhod", "tema, IsDo", {Value::text("Письмами прокуратуры"), Value::integer(0)});
    // The stem alone finds the document, and so does the exact form; another form of the word only as a stem.
    std::string stemsMatch = GetParam() == Engine::Sqlite
                                 ? "SELECT count(*) FROM vhod_words WHERE vhod_words MATCH ?"
                                 : "SELECT count(*) FROM vhod_words WHERE stems @@ to_tsquery('docreg_words', ?)";
    std::string formsMatch = GetParam() == Engine::Sqlite
                                 ? "SELECT count(*) FROM vhod_words WHERE vhod_words MATCH ?"
                                 : "SELECT count(*) FROM vhod_words WHERE forms @@ to_tsquery('simple', ?)";
    auto stem = [&](const std::string& word) {
        return GetParam() == Engine::Sqlite ? "\"" + std::string(1, kStemMarker) + searchStem(word) + "\""
                                            : "'" + word + "'";
    };
    auto form = [&](const std::string& word) {
        return GetParam() == Engine::Sqlite ? "\"" + word + "\"" : "'" + word + "'";
    };
    EXPECT_EQ(integerOf(*connection, stemsMatch, {Value::text(stem("письмо"))}), 1);
    EXPECT_EQ(integerOf(*connection, formsMatch, {Value::text(form("письмами"))}), 1);
    EXPECT_EQ(integerOf(*connection, formsMatch, {Value::text(form("письмо"))}), 0);
    EXPECT_EQ(integerOf(*connection, stemsMatch, {Value::text(stem("прокуратура"))}), 1);
    connection->execute("DELETE FROM vhod");
    EXPECT_EQ(integerOf(*connection, stemsMatch, {Value::text(stem("письмо"))}), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, TextIndexTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
