// The documents' files in the text search on both engines: a document found by the name or the text of one of its
// files, the index following every write of a file row (raw SQL and the program's own file store alike), an upgraded
// database that indexes the files it held already, and on a server a file's text stored beside a save of its document.
#include "workflow/TextSearch.h"

#include "store/DocumentFiles.h"
#include "store/SchemaUpgrade.h"
#include "store/TextSearchSchema.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/OlderSchema.h"
#include "tests/common/SearchDocuments.h"

#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <sstream>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using Found = std::vector<std::string>;

/// Each hit as "in 2" or "out 1".
Found found(Connection& connection, std::string_view text) {
    Found out;
    for (const SearchHit& hit : searchDocuments(connection, parseSearchQuery(text), SearchOrder::Newest, 100))
        out.push_back((hit.incoming ? "in " : "out ") + std::to_string(hit.number));
    return out;
}

/// A whole file row as a copy writes it: its checksum, and its text read.
void insertFile(Connection& connection, const std::string& registerName, int64_t document, const std::string& name,
                const Value& text, const Value& sha256 = Value::text(std::string(64, 'a'))) {
    connection.execute("INSERT INTO doc_file (register_name, document, name, size, sha256, added_at, added_by, "
                       "content_text, text_state) VALUES (?, ?, ?, 1, ?, '2026-02-10 10:00:00', 'clerk', ?, ?)",
                       {Value::text(registerName), Value::integer(document), Value::text(name), sha256, text,
                        Value::text(text.isNull() ? "pending" : "done")});
}

class FileTextSearchTest : public SearchDocumentsTest {};

TEST_P(FileTextSearchTest, RawWritesOfFileRowsKeepTheIndexInStep) {
    struct Case {
        const char* what;
        const char* sql; ///< a statement over the file rows, run after the ones of the cases before
        const char* query;
        Found found;
    };
    // Incoming 2 and outgoing 2 are the documents of the files; «недоимка» is in no document's own text.
    insertFile(*connection, "vhod", 2, "Сканы.pdf", Value::text("Требование об уплате недоимки"));
    insertFile(*connection, "vihod", 2, "ответ.pdf", Value());
    const Case cases[] = {
        {"a whole file's text, in any form", "SELECT 1", "недоимками", {"in 2"}},
        {"its name, split at its signs", "SELECT 1", "сканы", {"in 2"}},
        {"the document's own words and the file's together", "SELECT 1", "сверки недоимка", {"in 2"}},
        {"a file whose text is not read yet: its name alone", "SELECT 1", "ответ.pdf", {"out 2"}},
        {"its text arrives",
         "UPDATE doc_file SET content_text = 'Пени начислены', text_state = 'done' "
         "WHERE register_name = 'vihod'",
         "пеней",
         {"out 2"}},
        {"the text read again", "UPDATE doc_file SET content_text = 'Штраф' WHERE register_name = 'vihod'", "пени", {}},
        {"a column of no text changes nothing", "UPDATE doc_file SET pages = 3", "штрафа", {"out 2"}},
        {"renamed", "UPDATE doc_file SET name = 'Требование.pdf' WHERE register_name = 'vhod'", "сканы", {}},
        {"found by its new name", "SELECT 1", "требованием", {"in 2"}},
        {"moved to another document",
         "UPDATE doc_file SET document = 3 WHERE register_name = 'vhod'",
         "недоимка",
         {"in 3"}},
        {"deleted", "DELETE FROM doc_file WHERE register_name = 'vhod'", "недоимка", {}},
        {"a row being added, its checksum not yet written",
         "INSERT INTO doc_file (register_name, document, name, size, added_at, added_by) VALUES ('vhod', 1, "
         "'недописан.pdf', 0, '2026-02-10 10:00:00', 'clerk')",
         "недописан",
         {}},
        {"found once whole", "UPDATE doc_file SET sha256 = 'b' WHERE name = 'недописан.pdf'", "недописан", {"in 1"}},
        {"its document deleted takes it along", "DELETE FROM vhod WHERE number = 1", "недописан", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connection->execute(c.sql);
        EXPECT_EQ(found(*connection, c.query), c.found);
    }
    // The document's own text stays found through all of it.
    EXPECT_THAT(found(*connection, "\"акт сверки\""), ElementsAre("in 2"));
}

TEST_P(FileTextSearchTest, TheFileStoreKeepsTheIndexInStep) {
    DocumentFiles files(*connection);
    std::istringstream bytes("%PDF-1.4 a scan");
    StoredFile stored = files.add({"vhod", 3}, NewFile("Протокол осмотра.pdf", "clerk"), bytes);
    EXPECT_THAT(found(*connection, "протоколы"), ElementsAre("in 3"));
    EXPECT_THAT(found(*connection, "осмотрено"), ElementsAre("in 3"));

    files.setText(stored.id, "Выявлены нарушения пожарной безопасности", FileTextState::Done, 2);
    EXPECT_THAT(found(*connection, "нарушение пожарной"), ElementsAre("in 3"));
    EXPECT_THAT(found(*connection, "\"пожарной безопасности\""), ElementsAre("in 3"));

    files.rename(stored.id, "Акт проверки.pdf");
    EXPECT_THAT(found(*connection, "протокол"), ElementsAre());
    EXPECT_THAT(found(*connection, "проверки нарушения"), ElementsAre("in 3"));

    // A refused add (the same content again) leaves nothing behind in the index.
    std::istringstream again("%PDF-1.4 a scan");
    EXPECT_ANY_THROW(files.add({"vhod", 3}, NewFile("Копия служебная.pdf", "clerk"), again));
    EXPECT_THAT(found(*connection, "служебная"), ElementsAre());

    files.remove(stored.id);
    EXPECT_THAT(found(*connection, "нарушения"), ElementsAre());
    EXPECT_THAT(found(*connection, "сверка"), ElementsAre("in 3", "in 2"));
}

TEST_P(FileTextSearchTest, AnUpgradeIndexesTheFilesADatabaseHoldsAlready) {
    TestDatabase older(GetParam());
    auto connection = createOlderDatabase(older, 8);
    insertRow(*connection, "vhod", "tema, IsDo", {Value::text("Обращение"), Value::integer(0)});
    insertRow(*connection, "vihod", "tema, IsDo", {Value::text("Ответ"), Value::integer(0)});
    insertFile(*connection, "vihod", 1, "письмо.pdf", Value::text("Разъяснение порядка"));
    EXPECT_THAT(found(*connection, "разъяснения"), ElementsAre());
    EXPECT_FALSE(hasFileTextSearch(*connection));

    upgradeSchema(*connection);
    EXPECT_TRUE(hasFileTextSearch(*connection));
    EXPECT_THAT(found(*connection, "разъяснения"), ElementsAre("out 1"));
    EXPECT_THAT(found(*connection, "обращения"), ElementsAre("in 1"));
    // Its triggers follow what comes after.
    insertFile(*connection, "vhod", 1, "жалоба.pdf", Value::text("Шум по ночам"));
    EXPECT_THAT(found(*connection, "шумом"), ElementsAre("in 1"));
}

/// Two desks of a server refreshing one document's entry at once: one saves the subject while the other stores the
/// text of the document's file.
class FileTextBesideASaveTest : public PostgresOnlyTest {};

TEST_F(FileTextBesideASaveTest, BothChangesReachTheEntry) {
    DocumentDatabase database(Engine::Postgres, DocumentDatabase::Contents::EmptyTables);
    auto saving = database.connect();
    auto reading = database.connect();
    insertSearchDocuments(*saving);
    std::istringstream bytes("%PDF-1.4 a scan");
    int64_t file = DocumentFiles(*reading).add({"vhod", 2}, NewFile("скан.pdf", "clerk"), bytes).id;

    saving->beginTransaction();
    saving->execute("UPDATE vhod SET tema = 'Претензия' WHERE number = 2");
    // The text arrives while the save holds the document's entry; it waits for the save's commit.
    auto stored = std::async(std::launch::async, [&] {
        DocumentFiles(*reading).setText(file, "Неустойка за просрочку", FileTextState::Done, 1);
    });
    EXPECT_EQ(stored.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    saving->commit();
    stored.get();
    EXPECT_THAT(found(*saving, "претензии неустойки"), ElementsAre("in 2"));
}

INSTANTIATE_TEST_SUITE_P(Engines, FileTextSearchTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
