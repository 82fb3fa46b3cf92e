// The history the database keeps: what its triggers record for each kind of change on every table and of the
// documents' files, with who and when, read back on both engines; nothing of the numbering's counter; two desks
// writing at once; an upgraded database; the history carried by a copy.
#include "store/DocumentHistory.h"

#include "db/ConnectionTableSource.h"
#include "db/SqliteConnection.h"
#include "store/DocumentFiles.h"
#include "store/DocumentTransfer.h"
#include "store/HistorySchema.h"
#include "store/NumberingRules.h"
#include "store/SchemaUpgrade.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/OlderSchema.h"

#include <gmock/gmock.h>

#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

/// An entry as "table doc kind field: old -> new", NULL as "-".
std::string entryText(const HistoryEntry& entry) {
    // An empty string and NULL stay apart in the text: the first prints as nothing, the second as
    // "-".
    auto text = [](const std::optional<std::string>& value) { return value ? *value : std::string("-"); };
    return entry.table + " " + std::to_string(entry.document) + " " + entry.kind + " " + text(entry.field) + ": " +
           text(entry.oldValue) + " -> " + text(entry.newValue);
}

/// The period's entries after `seq`, oldest first.
std::vector<HistoryEntry> entriesAfter(Connection& connection, int64_t seq) {
    // The empty filter sets no bounds of its own; the cut by seq is made here.
    std::vector<HistoryEntry> entries = readPeriodHistory(connection, {});
    // The entry numbered seq is dropped too. A test takes newestSeq() before a change and passes
    // it here, so what is left was written after that moment.
    std::erase_if(entries, [&](const HistoryEntry& entry) { return entry.seq <= seq; });
    return entries;
}

std::vector<std::string> textsOf(const std::vector<HistoryEntry>& entries) {
    std::vector<std::string> texts;
    for (const HistoryEntry& entry : entries)
        texts.push_back(entryText(entry));
    return texts;
}

int64_t newestSeq(Connection& connection) {
    // max() over an empty table is NULL; coalesce turns it into 0, so the result can go straight
    // to entriesAfter() even before anything was recorded.
    return integerOf(connection, "SELECT coalesce(max(seq), 0) FROM doc_history");
}

/// A desk of its own name: on a file the name handed to the connection, on a server the server's user.
std::unique_ptr<Connection> deskNamed(const TestDatabase& database, const std::string& name) {
    auto connection = database.connect();
    // The cast gives null for a connection to a server, which is then returned as it came.
    if (auto* file = dynamic_cast<SqliteConnection*>(connection.get()))
        file->setDeskUser(name);
    return connection;
}

// The counterpart of deskNamed(): on SQLite an entry must carry the name given to the connection,
// on a server the session's user, whatever name the test asked for.
std::string expectedUser(Connection& connection, const std::string& deskName) {
    if (connection.dialect() == SqlDialect::Sqlite)
        return deskName;
    return firstColumn(connection, "SELECT session_user::text").at(0);
}

// Starts from empty tables, so the reference rows get the numbers 1 and 2 in the order they are
// inserted, and the tests use those numbers as literals. The database is declared before the desk,
// so the connection closes first.
class HistoryTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
        desk = deskNamed(*database, "anna");
        insertRow(*desk, "makers", "FIO", {Value::text("Иванов И. П.")});
        insertRow(*desk, "makers", "FIO", {Value::text("Петрова А. С.")});
        insertRow(*desk, "source", "name", {Value::text("ООО Север")});
        insertRow(*desk, "source", "name", {Value::text("ООО Юг")});
        // These inserts are recorded as well. Tests therefore either take newestSeq() before their
        // own change or expect the registration among a document's entries.
        document = insertRow(*desk, "vhod", "tema, id_source, date_control, IsDo",
                             {Value::text("Отчёт"), Value::integer(1), Value::text("2026-01-26"), Value::integer(0)});
        // Held by maker 1 and not done. It belongs to the document, so its entries are expected
        // under the document's number and not under its own.
        assignment =
            insertRow(*desk, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
                      {Value::integer(document), Value::integer(1), Value::text("2026-01-20"), Value::integer(0)});
    }

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> desk;
    int64_t document = 0;
    int64_t assignment = 0;
};

// The cases run in order on one document and build on each other: the delete expects the topic,
// date, source and description that the updates before it left. Moving or dropping a case changes
// what later ones must expect.
TEST_P(HistoryTest, EachChangeOfEveryTableIsRecordedFieldByFieldWithWhoAndWhen) {
    std::string doc = std::to_string(document);
    // A statement, its parameters, and the entries it must add, in the order they are recorded.
    struct Case {
        std::string sql;
        std::vector<Value> parameters;
        std::vector<std::string> expected;
    };
    // An insert or delete gives one entry without a field, then one for each field that holds a
    // value; fields that are NULL get none. An update gives entries for the changed fields alone.
    // Dates come back with a time, so 2026-02-01 is expected as 2026-02-01 00:00:00 on both kinds
    // of engine.
    const std::vector<Case> cases = {
        {"UPDATE vhod SET tema = ? WHERE number = ?",
         {Value::text("Отчёт за год"), Value::integer(document)},
         {"vhod " + doc + " U tema: Отчёт -> Отчёт за год"}},
        {"UPDATE vhod SET date_control = ?, id_source = ? WHERE number = ?",
         {Value::text("2026-02-01"), Value::integer(2), Value::integer(document)},
         {"vhod " + doc + " U date_control: 2026-01-26 00:00:00 -> 2026-02-01 00:00:00",
          "vhod " + doc + " U id_source: 1 -> 2"}},
        {"UPDATE vhod SET descr = ? WHERE number = ?",
         {Value::text("Содержание"), Value::integer(document)},
         {"vhod " + doc + " U descr: - -> Содержание"}},
        // A statement that leaves every value as it was records nothing.
        {"UPDATE vhod SET tema = tema WHERE number = ?", {Value::integer(document)}, {}},
        // The done mark of an assignment, under the document it belongs to.
        {"UPDATE VhodMakers SET IsDo = ? WHERE number = ?",
         {Value::integer(1), Value::integer(assignment)},
         {"VhodMakers " + doc + " U IsDo: 0 -> 1"}},
        {"INSERT INTO VhodMakers (id_vhod, id_makers, date2) VALUES (?, ?, ?)",
         {Value::integer(document), Value::integer(2), Value::text("2026-01-21")},
         {"VhodMakers " + doc + " I -: - -> -", "VhodMakers " + doc + " I id_vhod: - -> " + doc,
          "VhodMakers " + doc + " I id_makers: - -> 2", "VhodMakers " + doc + " I date2: - -> 2026-01-21 00:00:00",
          "VhodMakers " + doc + " I IsDo: - -> 0"}},
        // A rename of a reference entry is one entry of the list, whatever documents use it.
        {"UPDATE source SET name = ? WHERE number = ?",
         {Value::text("АО Юг"), Value::integer(2)},
         {"source 2 U name: ООО Юг -> АО Юг"}},
        // Deleting the document takes its assignments with it, each recorded with its last values.
        {"DELETE FROM vhod WHERE number = ?",
         {Value::integer(document)},
         {"vhod " + doc + " D -: - -> -", "vhod " + doc + " D date_control: 2026-02-01 00:00:00 -> -",
          "vhod " + doc + " D id_source: 2 -> -", "vhod " + doc + " D tema: Отчёт за год -> -",
          "vhod " + doc + " D descr: Содержание -> -", "vhod " + doc + " D IsDo: 0 -> -"}},
    };
    // Date, time to the second and a signed offset from UTC, as in 2026-01-26 10:00:00+03:00.
    // regex_match needs the whole text to fit, so a missing offset or a fraction of a second
    // fails.
    std::regex localTime(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d[+-]\d\d:\d\d)");
    std::string who = expectedUser(*desk, "anna");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Taken anew for each case, so entries of earlier cases do not count towards this one.
        int64_t before = newestSeq(*desk);
        desk->execute(c.sql, c.parameters);
        std::vector<HistoryEntry> entries = entriesAfter(*desk, before);
        std::vector<std::string> texts = textsOf(entries);
        // The delete also records the assignments that go with the document, in an order that may
        // differ by engine, so its list cannot be compared as a whole like the others.
        if (c.sql.starts_with("DELETE")) {
            // The assignments' entries follow the document's; their order among themselves is the engine's.
            ASSERT_GE(texts.size(), c.expected.size());
            // The document's own six entries must come first and in order. The ASSERT above keeps
            // this range within texts when fewer were recorded.
            EXPECT_THAT(std::vector(texts.begin(), texts.begin() + c.expected.size()), ElementsAreArray(c.expected));
            for (size_t i = c.expected.size(); i < texts.size(); ++i)
                EXPECT_THAT(texts[i], ::testing::StartsWith("VhodMakers " + doc + " D "));
            // Two assignments go: the one from SetUp() and the one inserted by an earlier case.
            // Each has exactly one entry without a field, so counting those counts the deleted
            // rows.
            EXPECT_EQ(std::count(texts.begin(), texts.end(), "VhodMakers " + doc + " D -: - -> -"), 2);
        } else {
            EXPECT_THAT(texts, ElementsAreArray(c.expected));
        }
        // Entries of the deleted assignments are checked too, though no statement named them: they
        // must carry the same desk and a well-formed time.
        for (const HistoryEntry& entry : entries) {
            EXPECT_EQ(entry.who, who);
            EXPECT_TRUE(std::regex_match(entry.when, localTime)) << entry.when;
        }
    }
}

// A file's entries stand under the document's number, in a table name made of the register and
// "_files", with the file's name as the one recorded field. The cases share one file and must keep
// their order.
TEST_P(HistoryTest, AFileAddedRenamedAndRemovedIsOneEntryEachAndWhatTheProgramWritesOfItNone) {
    std::string doc = std::to_string(document);
    DocumentFiles files(*desk);
    // Filled by the first case and read by the later ones. The lambdas capture it by reference, so
    // they see the id although they were built while it was still 0.
    int64_t scan = 0;
    auto add = [&](const std::string& name, const std::string& content) {
        std::istringstream bytes(content);
        return files.add({"vhod", document}, {name, "anna"}, bytes).id;
    };
    // The change is a function because some cases go through DocumentFiles and others through
    // plain SQL.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> expected;
    };
    // Building this list runs nothing; each change happens when the loop below calls it.
    const std::vector<Case> cases = {
        {"added", [&] { scan = add("скан.pdf", "%PDF-1.4 скан"); }, {"vhod_files " + doc + " I name: - -> скан.pdf"}},
        {"renamed",
         [&] { files.rename(scan, "скан письма.pdf"); },
         {"vhod_files " + doc + " U name: скан.pdf -> скан письма.pdf"}},
        // The text read for the search, and a name set as it was, are no clerk's change.
        {"its text read",
         [&] {
             // Two columns of the file's row really change here, yet no entry is expected, since
             // the name stays the same.
             desk->execute("UPDATE doc_file SET content_text = ?, text_state = 'done' WHERE id = ?",
                           {Value::text("текст скана"), Value::integer(scan)});
         },
         {}},
        {"given the same name", [&] { desk->execute("UPDATE doc_file SET name = name"); }, {}},
        {"removed", [&] { files.remove(scan); }, {"vhod_files " + doc + " D name: скан письма.pdf -> -"}},
        // Typed by hand, to the outgoing document of the same number.
        {"added by SQL to the other register",
         [&] {
             // Goes round DocumentFiles, so an entry here shows that the recording is done by the
             // database itself. The size of 0 and the hash of 64 letters are fillers that match no
             // content.
             desk->execute("INSERT INTO doc_file (register_name, document, name, size, sha256, added_at, added_by)"
                           " VALUES ('vihod', ?, 'ответ.docx', 0, ?, '2026-01-26 10:00:00', 'anna')",
                           {Value::integer(document), Value::text(std::string(64, 'a'))});
         },
         {"vihod_files " + doc + " I name: - -> ответ.docx"}},
        // The document's files go with it.
        {"the document deleted",
         [&] {
             // The first file was removed by an earlier case, so a new one is added for the delete
             // to take along. Both entries fall within this case: the add, then the removal.
             add("опись.xlsx", "PK опись");
             desk->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(document)});
         },
         {"vhod_files " + doc + " I name: - -> опись.xlsx", "vhod_files " + doc + " D name: опись.xlsx -> -"}},
    };
    std::regex localTime(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d[+-]\d\d:\d\d)");
    std::string who = expectedUser(*desk, "anna");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t before = newestSeq(*desk);
        c.change();
        std::vector<HistoryEntry> entries = entriesAfter(*desk, before);
        std::vector<std::string> fileTexts;
        // Deleting the document also records entries for vhod and VhodMakers. They are passed
        // over, since the case lists what happened to files.
        for (const HistoryEntry& entry : entries)
            if (isFileHistoryTable(entry.table)) {
                fileTexts.push_back(entryText(entry));
                EXPECT_EQ(entry.who, who);
                EXPECT_TRUE(std::regex_match(entry.when, localTime)) << entry.when;
            }
        EXPECT_THAT(fileTexts, ElementsAreArray(c.expected));
    }
    // The incoming document's history holds its own files' entries, not those of the outgoing one.
    std::vector<std::string> texts = textsOf(readDocumentHistory(*desk, "vhod", document));
    // The five are the add, rename and removal of the scan, then the add of опись.xlsx and its
    // removal with the document. The entries are still readable although the document's row is
    // gone.
    EXPECT_EQ(
        std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("vhod_files"); }), 5);
    // Both registers use the same document number here, so the register alone keeps the two
    // histories apart. No row was inserted in vihod, and its file's entry is found all the same.
    EXPECT_THAT(textsOf(readDocumentHistory(*desk, "vihod", document)),
                ElementsAre("vihod_files " + doc + " I name: - -> ответ.docx"));
}

// Registering a numbered document also moves the numbering on, and that write must leave no trace
// in the history.
TEST_P(HistoryTest, ANumberedInsertRecordsTheDocumentsInsertAndNothingOfTheNumbering) {
    int64_t before = newestSeq(*desk);
    // A pattern with {N} and the number 41, for the year 2026: the document registered next is to
    // get Вх-41.
    writeNumberingRule(*desk, "vhod", {"Вх-{N}", false, 41}, 2026);
    EXPECT_EQ(newestSeq(*desk), before) << "the rules are the administrator's, not a document's";
    // The date lies in 2026, the year the rule was written for. The statement gives no reg_index;
    // the database fills it in.
    int64_t numbered = insertRow(*desk, "vhod", "tema, date_priem", {Value::text("Письмо"), Value::text("2026-03-02")});
    std::vector<HistoryEntry> entries = entriesAfter(*desk, before);
    std::set<std::string> tables;
    bool indexRecorded = false;
    for (const HistoryEntry& entry : entries) {
        tables.insert(entry.table);
        // An entry under another number would belong to something other than this insert.
        EXPECT_EQ(entry.document, numbered) << entryText(entry);
        // Comparing an optional with a string is false when it is empty, so the entry without a
        // field passes through here unharmed.
        indexRecorded = indexRecorded || (entry.field == "reg_index" && entry.newValue == "Вх-41");
    }
    // Any record of the numbering would add a second table name to this set.
    EXPECT_EQ(tables, std::set<std::string>{"vhod"});
    EXPECT_TRUE(indexRecorded) << "the index the document got is its own field";
    // Stops the test here if nothing was recorded, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entryText(entries.front()), "vhod " + std::to_string(numbered) + " I -: - -> -");
}

TEST_P(HistoryTest, ADocumentsHistoryHoldsItsAssignmentsAndTheRenamesOfWhatItUsesNewestFirst) {
    // The three changes that must show up are this one, the rename of source 1, which the document
    // uses, and the done mark at the end. The writes between them belong elsewhere and must stay
    // out.
    desk->execute("UPDATE vhod SET tema = ? WHERE number = ?", {Value::text("Второй"), Value::integer(document)});
    desk->execute("UPDATE source SET name = ? WHERE number = 1", {Value::text("АО Север")});
    // Neither this document's list entry nor an assignment of another document.
    desk->execute("UPDATE source SET name = ? WHERE number = 2", {Value::text("АО Юг")});
    // The second document's assignment has the same maker, so sharing a reference entry must not
    // pull it into the first document's history.
    int64_t other = insertRow(*desk, "vhod", "tema", {Value::text("Другой")});
    insertRow(*desk, "VhodMakers", "id_vhod, id_makers", {Value::integer(other), Value::integer(1)});
    desk->execute("UPDATE VhodMakers SET IsDo = ? WHERE number = ?", {Value::integer(1), Value::integer(assignment)});

    std::vector<HistoryEntry> entries = readDocumentHistory(*desk, "vhod", document);
    std::vector<std::string> texts = textsOf(entries);
    // Guards the range of three taken next; the entries of SetUp() follow after them.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_THAT(std::vector(texts.begin(), texts.begin() + 3),
                ElementsAre("VhodMakers " + std::to_string(document) + " U IsDo: 0 -> 1",
                            "source 1 U name: ООО Север -> АО Север",
                            "vhod " + std::to_string(document) + " U tema: Отчёт -> Второй"));
    // Strictly falling numbers show both the order, newest first, and that no entry is listed
    // twice, as could happen when entries of several tables are put together.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_GT(entries[i - 1].seq, entries[i].seq);
    for (const std::string& text : texts) {
        EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("АО Юг")));
        EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("Другой")));
    }
    // The registration itself, with its first values, is the oldest.
    EXPECT_EQ(texts.back(), "vhod " + std::to_string(document) + " I -: - -> -");
    // A document is known by its register and number together; the same number in vihod has no
    // history.
    EXPECT_THAT(readDocumentHistory(*desk, "vihod", document), IsEmpty());
}

// Both desks update the same field of the same document, so the old values form one chain through
// all the entries, and a lost or misplaced entry would break it.
TEST_P(HistoryTest, TwoDesksWritingAtOnceAreEachRecordedUnderTheirOwnName) {
    auto second = deskNamed(*database, "boris");
    int64_t before = newestSeq(*desk);
    // Each desk makes 20 updates, 40 entries in all.
    constexpr int kEach = 20;
    auto write = [&](Connection& connection, const std::string& prefix) {
        for (int i = 0; i < kEach; ++i) {
            // One transaction for each update lets the two desks take turns, instead of one
            // holding the row until all its updates are done.
            connection.beginTransaction();
            connection.execute("UPDATE vhod SET tema = ? WHERE number = ?",
                               {Value::text(prefix + std::to_string(i)), Value::integer(document)});
            connection.commit();
        }
    };
    // Each thread keeps to its own connection: the new one writes through second, this one through
    // desk. The join comes before the history is read, so both have finished.
    std::thread other([&] { write(*second, "B"); });
    write(*desk, "A");
    other.join();

    std::vector<HistoryEntry> entries = entriesAfter(*desk, before);
    // Every update changes the topic, because the prefix and the counter make each text new, so
    // each leaves exactly one entry. The ASSERT stops the test before the chain is walked with
    // entries missing.
    ASSERT_EQ(entries.size(), size_t(2 * kEach));
    std::map<std::string, int> byWho;
    // The topic set in SetUp(), which the first update of either desk replaces.
    std::optional<std::string> previous = "Отчёт";
    for (const HistoryEntry& entry : entries) {
        // Each entry's old value is the one the entry before it left: none is lost or out of order.
        EXPECT_EQ(entry.oldValue, previous);
        previous = entry.newValue;
        ++byWho[entry.who];
        // The prefix of the new value tells which desk wrote it: A5 must be anna's and B5 boris's.
        // On a server both names resolve to the session's user.
        EXPECT_EQ(entry.who, expectedUser(*desk, entry.newValue->starts_with("A") ? "anna" : "boris"));
    }
    // Just on a file do the desks have names of their own; on a server both connect as the same
    // user and the counts fall together.
    if (GetParam() == Engine::Sqlite) {
        EXPECT_EQ(byWho, (std::map<std::string, int>{{"anna", kEach}, {"boris", kEach}}));
    }
}

// Copies to each engine in turn, the source's own included, and always from the same source, so a
// copy cannot affect the next one.
TEST_P(HistoryTest, TheHistorySurvivesACopyToTheOtherEngineAndBack) {
    desk->execute("UPDATE vhod SET IsDo = ? WHERE number = ?", {Value::integer(1), Value::integer(document)});
    // The copy's own loading of the files records nothing more.
    std::istringstream scan("%PDF-1.4 скан");
    DocumentFiles(*desk).add({"vhod", document}, {"скан.pdf", "anna"}, scan);
    // Taken after the last change to the source; each copy must match it row for row. Were the
    // target's triggers to record the loading itself, extra rows would show up here.
    std::vector<std::string> original = rowsAsText(*desk, kHistoryTable);
    for (Engine engine : testEngines()) {
        SCOPED_TRACE(engineName(engine));
        TestDatabase copy(engine);
        auto target = copy.connect();
        ConnectionTableSource source(*desk);
        transferDocuments(source, *target);
        EXPECT_EQ(rowsAsText(*target, kHistoryTable), original);
        // The copy goes on recording, after the entries it was given.
        int64_t last = newestSeq(*target);
        // The old topic is still Отчёт, since each copy is new and the source's topic was never
        // changed.
        target->execute("UPDATE vhod SET tema = ? WHERE number = ?", {Value::text("Копия"), Value::integer(document)});
        std::vector<HistoryEntry> added = entriesAfter(*target, last);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(entryText(added[0]), "vhod " + std::to_string(document) + " U tema: Отчёт -> Копия");
        // Numbering goes on from the copied entries: if the last one is 12, the next must be 13. A
        // counter that started over would clash with entries already there or sort new ones before
        // old.
        EXPECT_EQ(added[0].seq, last + 1);
    }
}

TEST_P(HistoryTest, AnUpgradedDatabaseRecordsFromThenOn) {
    TestDatabase older(GetParam());
    auto connection = createOlderDatabase(older, 4);
    // Inserted before the upgrade, while nothing records it yet.
    int64_t number = insertRow(*connection, "vhod", "tema", {Value::text("До")});
    upgradeSchema(*connection);
    EXPECT_THAT(readDocumentHistory(*connection, "vhod", number), IsEmpty()) << "nothing is made up for the past";
    connection->execute("UPDATE vhod SET tema = ? WHERE number = ?", {Value::text("После"), Value::integer(number)});
    // One entry and no more: the update shows the old value До, taken from the row itself, but no
    // registration is added for a document that was there before.
    EXPECT_THAT(textsOf(readDocumentHistory(*connection, "vhod", number)),
                ElementsAre("vhod " + std::to_string(number) + " U tema: До -> После"));
}

// Each engine gets the whole suite, and the fixture builds a new database for each test.
INSTANTIATE_TEST_SUITE_P(Engines, HistoryTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
