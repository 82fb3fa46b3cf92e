// The documents' files on every engine: added, listed, read back, renamed and removed; the same content twice, the
// size limit, a document that is gone, damaged chunks, the rules the tables keep by themselves, two desks adding
// at once and a desk killed halfway through an add.
#include "store/DocumentFiles.h"

#include "db/DatabaseError.h"
#include "db/DateTime.h"
#include "store/FileRefusal.h"
#include "store/FileSchema.h"
#include "store/Sha256.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/SeedData.h"
#include "tests/store/GeneratedContent.h"

#include <gmock/gmock.h>

#include <chrono>
#include <sstream>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Tests DocumentFiles from adding a file to removing it. Content enters add() as a stream, is kept
// as a doc_file row with numbered rows in doc_file_chunk, and comes back through read(). Refusals
// are caught by refusalOf() so a test can check their kind and name, while plain SQL on the same
// connection counts what is left in the tables. Where desks compete or die, child processes play
// them: each says "ready", waits for "go" and then answers, and the tests rely on that order. The
// last test checks the SHA-256 code by itself.
const DocumentRef kIncoming{"vhod", kMixed};

template <typename Action>
FileRefusal refusalOf(Action&& action) {
    try {
        action();
    } catch (const FileRefusal& refusal) {
        return refusal;
    }
    ADD_FAILURE() << "no refusal";
    return FileRefusal(FileRefusalKind::BadName, "(no refusal)");
}

// read() hands the content over in pieces, which are joined in the order they come. When it
// refuses, the exception leaves this function and the part already gathered is dropped.
std::string contentOf(DocumentFiles& files, int64_t id) {
    std::string content;
    files.read(id, [&](std::string_view bytes) { content.append(bytes); });
    return content;
}

class DocumentFilesTest : public ::testing::TestWithParam<Engine> {
protected:
    // No size is given with the name, so the store learns the length only by reading the stream. A
    // null `store` means the fixture's own.
    StoredFile add(const DocumentRef& document, const std::string& name, const std::string& content,
                   DocumentFiles* store = nullptr) {
        std::istringstream stream(content);
        return (store ? *store : files).add(document, {name, "anna"}, stream);
    }
    int64_t count(const std::string& sql, const std::vector<Value>& parameters = {}) {
        return integerOf(*connection, sql, parameters);
    }

    // The order of these members matters: the connection is made from the database and `files`
    // works through the connection, so they are built in this order and destroyed in reverse.
    DocumentDatabase database{GetParam()};
    std::unique_ptr<Connection> connection = database.connect();
    DocumentFiles files{*connection};
};

TEST_P(DocumentFilesTest, EachSizeAndNameComesBackAsItWasAdded) {
    struct Case {
        const char* name;
        int64_t size;
    };
    // Around the chunk's size, where a chunk too many or too few would show.
    const int64_t chunk = kFileChunkBytes;
    // The names are test data too: a slash and quotation marks have to survive, while the spaces
    // around the third name are trimmed, as the list of expected names shows.
    const Case cases[] = {
        {"пустой.txt", 0},
        {"Скан письма 12/03 от «Вектора».pdf", 1},
        {"  ровно мегабайт.bin  ", chunk},
        {"на байт больше.bin", chunk + 1},
        {"три с половиной.tiff", 3 * chunk + chunk / 2},
    };
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::string content = generatedContent(c.size, static_cast<uint32_t>(i + 1));
        StoredFile added = add(kIncoming, c.name, content);
        EXPECT_EQ(added.size, c.size);
        EXPECT_EQ(added.sha256, Sha256::of(content));
        EXPECT_EQ(contentOf(files, added.id), content);
        // The division rounds up. An empty file has 0 chunks, one byte or exactly one chunk's size
        // gives 1, one byte more gives 2, and three and a half give 4.
        EXPECT_EQ(count("SELECT count(*) FROM doc_file_chunk WHERE file_id = ?", {Value::integer(added.id)}),
                  (c.size + chunk - 1) / chunk);
        names.push_back(added.name);
    }
    EXPECT_THAT(names, ElementsAre("пустой.txt", "Скан письма 12/03 от «Вектора».pdf", "ровно мегабайт.bin",
                                   "на байт больше.bin", "три с половиной.tiff"));

    // Another desk lists them the same, with who added them and when.
    auto other = database.connect();
    std::vector<StoredFile> listed = DocumentFiles(*other).list(kIncoming);
    ASSERT_EQ(listed.size(), std::size(cases));
    // Comparing by index also requires the list to come in the order the files were added.
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].name, names[i]);
        EXPECT_EQ(listed[i].size, cases[i].size);
        EXPECT_EQ(listed[i].addedBy, "anna");
        EXPECT_TRUE(DateTime::parse(listed[i].addedAt)) << listed[i].addedAt;
    }
    EXPECT_THAT(DocumentFiles(*other).list({"VIHOD", kMixed}), ElementsAre()) << "the other register holds none";
    // Counted for several documents at once, those without files left out, the other register's not counted.
    EXPECT_THAT(files.fileCounts("vhod", {kMixed, kSingleOpen, kDone}),
                ElementsAre(std::pair<const int64_t, int64_t>(kMixed, 5)));
    EXPECT_THAT(files.fileCounts("vihod", {kMixed}), ElementsAre());
    // Asking about no documents is allowed and gives an empty result, not an error.
    EXPECT_THAT(files.fileCounts("vhod", {}), ElementsAre());
}

TEST_P(DocumentFilesTest, RenameAndRemoveChangeOnlyThatFile) {
    StoredFile letter = add(kIncoming, "письмо.pdf", "письмо");
    // Two chunks long, so the removal below has several rows to clear.
    StoredFile answer = add(kIncoming, "ответ.pdf", generatedContent(kFileChunkBytes * 2, 7));
    files.rename(answer.id, "ответ / подписанный.pdf");
    EXPECT_EQ(files.file(answer.id).name, "ответ / подписанный.pdf");
    EXPECT_EQ(files.file(letter.id).name, "письмо.pdf");
    // Trimming leaves nothing of this name, and an empty name is refused.
    EXPECT_EQ(refusalOf([&] { files.rename(answer.id, "   "); }).kind(), FileRefusalKind::BadName);

    files.remove(answer.id);
    EXPECT_EQ(count("SELECT count(*) FROM doc_file_chunk WHERE file_id = ?", {Value::integer(answer.id)}), 0);
    EXPECT_EQ(contentOf(files, letter.id), "письмо");
    EXPECT_EQ(files.list(kIncoming).size(), 1u);
    // An UPDATE or DELETE that matches no row succeeds in SQL, so the store has to notice the
    // missing file itself. Removing, renaming and reading must each report it as NoFile.
    for (auto action :
         std::vector<std::function<void()>>{[&] { files.remove(answer.id); }, [&] { files.rename(answer.id, "x"); },
                                            [&] { contentOf(files, answer.id); }})
        EXPECT_EQ(refusalOf(action).kind(), FileRefusalKind::NoFile);
}

TEST_P(DocumentFilesTest, TheSameContentTwiceIsRefusedNamingTheFileThatHasIt) {
    std::string content = generatedContent(kFileChunkBytes + 10, 3);
    add(kIncoming, "скан.pdf", content);
    FileRefusal refusal = refusalOf([&] { add(kIncoming, "скан (копия).pdf", content); });
    EXPECT_EQ(refusal.kind(), FileRefusalKind::AlreadyAttached);
    // The name is that of the file already attached, not of the copy being refused, so the user
    // can find it.
    EXPECT_EQ(refusal.name(), "скан.pdf");
    // The content is ten bytes over one chunk, so the first file alone accounts for one row here
    // and two in doc_file_chunk.
    EXPECT_EQ(count("SELECT count(*) FROM doc_file"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM doc_file_chunk"), 2) << "nothing of the refused copy";
    // Another document, or the other register, may hold the same content.
    EXPECT_NO_THROW(add({"vhod", kSingleOpen}, "скан.pdf", content));
    EXPECT_NO_THROW(add({"vihod", kMixed}, "скан.pdf", content));
}

TEST_P(DocumentFilesTest, AFileLargerThanTheLimitIsRefusedSayingTheLimit) {
    // Told its size, a file over 200 MB is refused before a byte of it is read.
    int64_t handedOut = 0;
    // The callback notes how many bytes the stream has given out. It stays at 0 only if the
    // announced size is checked before reading starts.
    GeneratedStream huge(kFileSizeLimit + 1, 5, kFileChunkBytes, [&](int64_t bytes) { handedOut = bytes; });
    NewFile told{"большой.tiff", "anna", kFileSizeLimit + 1};
    FileRefusal refusal = refusalOf([&] { files.add(kIncoming, told, huge); });
    EXPECT_EQ(refusal.kind(), FileRefusalKind::TooLarge);
    // 200 * 1024 * 1024 is 209715200, the number the message has to contain.
    EXPECT_EQ(refusal.limit(), 200 * 1024 * 1024);
    EXPECT_THAT(refusal.what(), HasSubstr("209715200 bytes"));
    EXPECT_EQ(handedOut, 0);

    // A stream of unknown length is refused once it passes the limit, and what it wrote is gone.
    const int64_t limit = 3 * kFileChunkBytes + 100;
    DocumentFiles limited(*connection, limit);
    GeneratedStream over(limit + 1, 6);
    EXPECT_EQ(refusalOf([&] {
                  limited.add(kIncoming, {"поток.bin", "anna"}, over);
              }).kind(),
              FileRefusalKind::TooLarge);
    EXPECT_EQ(count("SELECT count(*) FROM doc_file"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM doc_file_chunk"), 0);
    // The limit itself is still allowed: exactly `limit` bytes pass where one byte more was
    // refused.
    GeneratedStream exact(limit, 6);
    EXPECT_EQ(limited.add(kIncoming, {"поток.bin", "anna"}, exact).size, limit);
}

TEST_P(DocumentFilesTest, ADocumentThatIsGoneTakesNoFileAndADeletedOneTakesItsFiles) {
    EXPECT_EQ(refusalOf([&] { add({"vhod", 999}, "a.pdf", "a"); }).kind(), FileRefusalKind::NoDocument);
    EXPECT_EQ(count("SELECT count(*) FROM doc_file"), 0);
    // A register other than vhod and vihod is reported as a DatabaseError and not as a refusal for
    // the user.
    EXPECT_THROW(add({"nosit", kMixed}, "a.pdf", "a"), DatabaseError);

    // Both registers get a file under the same document number, two chunks in vhod and one in
    // vihod. One chunk left at the end shows that the deletion went by register as well as by
    // number.
    add(kIncoming, "a.pdf", generatedContent(kFileChunkBytes + 1, 1));
    add({"vihod", kMixed}, "b.pdf", "b");
    // A plain statement that does not go through DocumentFiles, so the tables themselves have to
    // take the files away.
    connection->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(kMixed)});
    EXPECT_THAT(files.list(kIncoming), ElementsAre());
    EXPECT_EQ(count("SELECT count(*) FROM doc_file_chunk"), 1) << "only the outgoing document's file is left";
}

TEST_P(DocumentFilesTest, ContentThatNoLongerMatchesItsChecksumIsRefusedAsDamaged) {
    StoredFile stored = add(kIncoming, "скан.pdf", generatedContent(kFileChunkBytes * 2, 9));
    // Changes one chunk but leaves the size and checksum in doc_file alone, so reading has to
    // compare the content with what was recorded.
    connection->execute("UPDATE doc_file_chunk SET data = ? WHERE file_id = ? AND seq = 1",
                        {Value::blob("другое"), Value::integer(stored.id)});
    EXPECT_EQ(refusalOf([&] { contentOf(files, stored.id); }).kind(), FileRefusalKind::Damaged);
    // A chunk that is missing altogether has to give the same refusal as one that was altered.
    connection->execute("DELETE FROM doc_file_chunk WHERE file_id = ? AND seq = 1", {Value::integer(stored.id)});
    EXPECT_EQ(refusalOf([&] { contentOf(files, stored.id); }).kind(), FileRefusalKind::Damaged);
}

TEST_P(DocumentFilesTest, TheTablesKeepTheirRulesAgainstPlainStatements) {
    StoredFile stored = add(kIncoming, "скан.pdf", "скан");
    // Written straight to the table, so only the table's own rules can refuse it. The three
    // parameters are the register, the document and the checksum.
    const std::string insert = "INSERT INTO doc_file (register_name, document, name, size, sha256, added_at, added_by)"
                               " VALUES (?, ?, 'x', 4, ?, '2026-12-25', 'boris')";
    // The name and the author differ from the stored file's; the same checksum for the same
    // document is enough to be rejected.
    EXPECT_THROW(connection->execute(insert, {Value::text("vhod"), Value::integer(kMixed), Value::text(stored.sha256)}),
                 DatabaseError)
        << "one content once per document";
    EXPECT_THROW(connection->execute(insert, {Value::text("nosit"), Value::integer(kMixed), Value::text("0")}),
                 DatabaseError)
        << "only the two registers";
    connection->execute("DELETE FROM doc_file WHERE id = ?", {Value::integer(stored.id)});
    EXPECT_EQ(count("SELECT count(*) FROM doc_file_chunk"), 0) << "a file's chunks go with it";
}

TEST_P(DocumentFilesTest, TheChangeLogNamesTheDocumentWhoseFilesChanged) {
    // Entries are keyed by the document's number and not by the file's id, so a desk showing the
    // document can tell that its files changed.
    auto logged = [&] {
        return count("SELECT count(*) FROM change_log WHERE table_name = 'vhod_files' AND row_key = ?",
                     {Value::integer(kMixed)});
    };
    int64_t before = logged();
    StoredFile stored = add(kIncoming, "скан.pdf", "скан");
    int64_t afterAdd = logged();
    // Only growth is checked here and below, so an action may write one entry or several.
    EXPECT_GT(afterAdd, before);
    files.rename(stored.id, "скан письма.pdf");
    EXPECT_GT(logged(), afterAdd);
    int64_t afterRename = logged();
    files.remove(stored.id);
    EXPECT_GT(logged(), afterRename);
    EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE table_name = 'vihod_files'"), 0);
}

TEST_P(DocumentFilesTest, TextReadFromAFileIsKeptForTheSearch) {
    StoredFile scan = add(kIncoming, "скан.png", "png");
    StoredFile sheet = add(kIncoming, "таблица.xlsx", "xlsx");
    // Files wait for their text in the order they were added: the scan first, then the sheet once
    // the scan is settled.
    EXPECT_EQ(files.nextPendingText()->id, scan.id);
    files.setText(scan.id, "Входящее письмо", FileTextState::Done, 1);
    EXPECT_EQ(files.nextPendingText()->id, sheet.id);
    // A file without any text is settled as well. Without the None state it would be offered again
    // and again.
    files.setText(sheet.id, "", FileTextState::None, std::nullopt);
    EXPECT_FALSE(files.nextPendingText());
    EXPECT_EQ(files.text(scan.id), "Входящее письмо");
    EXPECT_EQ(files.file(scan.id).pages, 1);
    EXPECT_EQ(files.file(scan.id).textState, FileTextState::Done);
    EXPECT_EQ(files.file(sheet.id).textState, FileTextState::None);
}

/// A desk of its own adding one file (tests/store/FileDeskProgram.cpp).
std::unique_ptr<ChildProcess> startDesk(const TestDatabase& database, const std::string& name, int64_t length,
                                        uint32_t seed, int pauseAt = 0) {
    // The order is an agreement with the desk program: connection string, register, document, file
    // name, length, seed and, if wanted, the chunk to pause at.
    std::vector<std::string> arguments{
        DOCREG_FILE_DESK,       database.connectionString(), "vhod", std::to_string(kMixed), name,
        std::to_string(length), std::to_string(seed)};
    if (pauseAt)
        arguments.push_back(std::to_string(pauseAt));
    auto desk = std::make_unique<ChildProcess>(arguments);
    std::string line;
    // Waiting for "ready" here means the process has started before the caller goes on, so
    // start-up time does not separate two desks.
    EXPECT_TRUE(desk->readLine(line) && line == "ready") << line;
    return desk;
}

// A desk that ends without a line gives a text no test expects, so the comparison fails and shows
// why.
std::string answerOf(ChildProcess& desk) {
    std::string line;
    return desk.readLine(line) ? line : "(no answer)";
}

TEST_P(DocumentFilesTest, TwoDesksAddingToOneDocumentAtOnce) {
    struct Case {
        const char* what;
        uint32_t secondSeed;
        bool bothAdded;
    };
    // The first desk uses seed 1 in both cases. Seed 2 gives the second desk other content, so
    // both files are kept; seed 1 gives it the same content, so one of the two has to be refused.
    for (const Case& c : {Case{"different files", 2, true}, Case{"the same content", 1, false}}) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's files; their chunks go with them by the table's own rule.
        connection->execute("DELETE FROM doc_file");
        const int64_t length = 3 * kFileChunkBytes;
        auto first = startDesk(database, "первый.pdf", length, 1);
        auto second = startDesk(database, "второй.pdf", length, c.secondSeed);
        // Both desks are ready before either is told to go, which lets their adds overlap.
        first->writeLine("go");
        second->writeLine("go");
        std::vector<std::string> answers{answerOf(*first), answerOf(*second)};
        int added = 0;
        for (const std::string& answer : answers) {
            // Either desk may win, so the answers are counted and not tied to a desk. A refusal in
            // the first case gets past this loop but fails the count of two below.
            if (answer.starts_with("added "))
                ++added;
            else
                EXPECT_EQ(answer, "refused " + std::to_string(static_cast<int>(FileRefusalKind::AlreadyAttached)));
        }
        EXPECT_EQ(added, c.bothAdded ? 2 : 1);
        EXPECT_EQ(files.list(kIncoming).size(), size_t(added));
        // Three chunks for each file added: 6 rows when both succeed, 3 when one is refused.
        EXPECT_EQ(count("SELECT count(*) FROM doc_file_chunk"), 3 * added);
        for (const StoredFile& file : files.list(kIncoming))
            EXPECT_EQ(contentOf(files, file.id).size(), size_t(length));
    }
}

TEST_P(DocumentFilesTest, ARemovalAtAnotherDeskWhileTheDocumentIsBeingSavedIsRefusedAtOnce) {
    StoredFile stored = add(kIncoming, "скан.pdf", "скан");
    auto remover = std::make_unique<ChildProcess>(
        std::vector<std::string>{DOCREG_FILE_DESK, database.connectionString(), "remove", std::to_string(stored.id)});
    ASSERT_EQ(answerOf(*remover), "ready");
    // This desk saves the document: its row changed, the transaction not yet committed.
    connection->beginTransaction();
    connection->execute("UPDATE vhod SET tema = 'Правка' WHERE number = ?", {Value::integer(kMixed)});
    auto asked = std::chrono::steady_clock::now();
    remover->writeLine("go");
    // The answer is read before this desk commits, so a remover that waited for the save to end
    // could not have given it in time.
    EXPECT_EQ(answerOf(*remover), "refused " + std::to_string(static_cast<int>(FileRefusalKind::DocumentBusy)));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_LT(waited, 2.0) << "refused without waiting for the save to end";
    connection->commit();
    EXPECT_EQ(files.list(kIncoming).size(), 1u) << "nothing removed";
    EXPECT_EQ(count("SELECT count(*) FROM doc_file_chunk"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM vhod WHERE tema = 'Правка'"), 1) << "the save kept";

    // Once the save is over, the other desk removes the file.
    auto again = std::make_unique<ChildProcess>(
        std::vector<std::string>{DOCREG_FILE_DESK, database.connectionString(), "remove", std::to_string(stored.id)});
    ASSERT_EQ(answerOf(*again), "ready");
    again->writeLine("go");
    EXPECT_EQ(answerOf(*again), "removed");
    EXPECT_THAT(files.list(kIncoming), ElementsAre());
    EXPECT_EQ(count("SELECT count(*) FROM doc_file_chunk"), 0);
}

TEST_P(DocumentFilesTest, ADeskKilledHalfwayThroughAnAddLeavesNothingOfTheFile) {
    add(kIncoming, "раньше.pdf", "раньше");
    // Eight chunks are to be written and the desk pauses at the third, which leaves it in the
    // middle of the add.
    auto desk = startDesk(database, "оборванный.pdf", 8 * kFileChunkBytes, 4, 3);
    desk->writeLine("go");
    EXPECT_EQ(answerOf(*desk), "paused") << "three chunks are written";
    // Killed, the desk cannot undo anything itself; dropping the unfinished add is left to the
    // database.
    desk->kill();

    auto after = database.connect();
    if (GetParam() == Engine::Sqlite) {
        EXPECT_THAT(firstColumn(*after, "PRAGMA integrity_check"), ElementsAre("ok"));
    }
    DocumentFiles seat(*after);
    std::vector<StoredFile> listed = seat.list(kIncoming);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "раньше.pdf");
    EXPECT_EQ(integerOf(*after, "SELECT count(*) FROM doc_file"), 1);
    // The one chunk belongs to the short file added before.
    EXPECT_EQ(integerOf(*after, "SELECT count(*) FROM doc_file_chunk"), 1);
    // The same file can be added whole afterwards.
    GeneratedStream again(8 * kFileChunkBytes, 4);
    // The same length and seed give the same content as the interrupted add. A leftover doc_file
    // row would make this one be refused as already attached.
    EXPECT_EQ(seat.add(kIncoming, {"оборванный.pdf", "anna"}, again).size, 8 * int64_t(kFileChunkBytes));
}

INSTANTIATE_TEST_SUITE_P(Engines, DocumentFilesTest, ::testing::ValuesIn(testEngines()), engineTestName);

class DocumentFilesOnServerTest : public PostgresOnlyTest {};

TEST_F(DocumentFilesOnServerTest, AFileIsNotRemovedWhileAnotherDeskSavesItsDocument) {
    DocumentDatabase database(Engine::Postgres);
    auto connection = database.connect();
    DocumentFiles files(*connection);
    std::istringstream content("скан");
    StoredFile stored = files.add(kIncoming, {"скан.pdf", "anna"}, content);
    auto savingDesk = database.connect();
    savingDesk->beginTransaction();
    savingDesk->execute("UPDATE vhod SET tema = 'Правка' WHERE number = ?", {Value::integer(kMixed)});
    // One thread drives both connections, and the commit that frees the row comes later in that
    // thread. remove() therefore has to refuse at once; if it waited for the row, the test would
    // never get to the commit.
    FileRefusal refusal = refusalOf([&] { files.remove(stored.id); });
    EXPECT_EQ(refusal.kind(), FileRefusalKind::DocumentBusy);
    EXPECT_EQ(refusal.name(), "скан.pdf");
    savingDesk->commit();
    EXPECT_EQ(files.list(kIncoming).size(), 1u) << "nothing removed meanwhile";
    // The same call on the same connection now succeeds, so the refusal left the connection
    // usable.
    files.remove(stored.id);
    EXPECT_THAT(files.list(kIncoming), ElementsAre());
}

TEST(Sha256, KnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // The lengths are chosen for the padding: nothing at all, 3 bytes that fit one 64-byte block,
    // 56 bytes that no longer leave room for the end mark and the length and need a second block,
    // and a million bytes over many blocks.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sha256::of(c.input), c.digest) << c.input.size() << " bytes";
        // Given piece by piece, the same digest.
        Sha256 pieces;
        // 333 is no multiple of the 64-byte block, so pieces begin and end inside blocks. A
        // million bytes make 3003 full pieces and a last one of a single byte; for the empty input
        // the loop does not run and the digest is taken with nothing added.
        for (size_t at = 0; at < c.input.size(); at += 333)
            pieces.add(std::string_view(c.input).substr(at, 333));
        EXPECT_EQ(pieces.hexDigest(), c.digest);
    }
}

} // namespace
} // namespace docreg::test
