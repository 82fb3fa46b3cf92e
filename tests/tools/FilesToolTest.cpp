// docreg-db and the documents' files: files lists and writes them out, copy carries them between engines with
// every checksum checked, and a damaged file stops a copy.
#include "db/SqliteConnection.h"
#include "store/DocumentFiles.h"
#include "store/Sha256.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/TestDatabase.h"
#include "tests/tools/ToolRun.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

/// Bytes of every value, across more than one chunk.
std::string twoChunks() {
    // The 300 bytes past kFileChunkBytes spill into a chunk of their own, which the tests below
    // rely on: one damages the chunk with seq 1, and a file that fitted into a single chunk would
    // have none.
    std::string bytes(kFileChunkBytes + 300, '\0');
    // 7 and 256 share no factor, so 256 bytes in a row take each value once: i = 36 gives 252, i =
    // 37 gives 259 % 256 = 3. Zero bytes and bytes above 127 are among them, so code that took the
    // content for text would spoil it visibly.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 256);
    return bytes;
}

// Goes through the store's own add, so the chunks, size and checksum are the ones the program
// itself writes. The user is fixed as "anna", and the listing test looks for that name.
void addFile(Connection& connection, const DocumentRef& document, const std::string& name, const std::string& bytes) {
    std::istringstream content(bytes);
    DocumentFiles(connection).add(document, {name, "anna"}, content);
}

/// Every file of the database as "register document name size sha256", in the order of their ids.
std::vector<std::string> fileRows(Connection& connection) {
    // The id sets the order but is not in the row, so two databases compare equal when the same
    // files follow in the same order. The sha256 here is the stored column, not one worked out
    // from the chunks.
    return firstColumn(connection, "SELECT register_name || ' ' || document || ' ' || name || ' ' || size || ' ' || "
                                   "sha256 FROM doc_file ORDER BY id");
}

class FilesToolTest : public ::testing::TestWithParam<Engine> {
protected:
    // The first and third names differ only in "/" against "_", so they collide once the slash is
    // replaced for the folder. Both registers have a document 1, which shows whether a command
    // mixes them up.
    void SetUp() override {
        auto connection = database.connect();
        addFile(*connection, {"vhod", 1}, "Скан письма 1/2.pdf", twoChunks());
        addFile(*connection, {"vhod", 1}, "пустой.txt", "");
        addFile(*connection, {"vhod", 1}, "Скан письма 1_2.pdf", "другой скан");
        addFile(*connection, {"vihod", 1}, "ответ.pdf", "ответ");
    }
    std::vector<std::string> tool(std::vector<std::string> arguments) {
        // The database's arguments go after the command's own words, so a test writes just the
        // command and runs alike on either engine.
        for (const std::string& argument : database.toolArguments())
            arguments.push_back(argument);
        return arguments;
    }

    DocumentDatabase database{GetParam()};
    TempDir out;
};

TEST_P(FilesToolTest, ListsADocumentsFiles) {
    ProgramRun run = runTool(tool({"files", "incoming", "1"}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Скан письма 1/2.pdf"));
    EXPECT_THAT(run.output, HasSubstr(std::to_string(kFileChunkBytes + 300)));
    EXPECT_THAT(run.output, HasSubstr("anna"));
    // The outgoing document 1 has the same number, so its file would show up here if the register
    // were left out of the lookup.
    EXPECT_THAT(run.output, Not(HasSubstr("ответ.pdf")));
    // A document without files is an answer, not an error: the exit code stays 0.
    ProgramRun none = runTool(tool({"files", "outgoing", "2"}));
    EXPECT_EQ(none.exitCode, 0) << none.output;
    EXPECT_THAT(none.output, HasSubstr("The outgoing document 2 has no files"));
}

TEST_P(FilesToolTest, ExtractWritesEachFileUnderANameTheFolderTakes) {
    // The test does not create this folder, so the tool has to. The space and the Cyrillic letters
    // also check that the path survives being passed as an argument.
    std::filesystem::path folder = out.path() / "письмо 1";
    ProgramRun run = runTool(tool({"files", "incoming", "1", "--extract", folder.string()}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Wrote 3 files of the incoming document 1, every checksum checked"));
    // Files are written under free names: "1/2" becomes "1_2" and takes the plain name, so the
    // file really called "1_2" has to step aside to "(2)".
    EXPECT_EQ(fileBytes(folder / "Скан письма 1_2.pdf"), twoChunks());
    EXPECT_EQ(fileBytes(folder / "Скан письма 1_2 (2).pdf"), "другой скан");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "пустой.txt"));
    EXPECT_EQ(std::filesystem::file_size(folder / "пустой.txt"), 0u);

    // Again into the same folder: nothing there is overwritten.
    ProgramRun again = runTool(tool({"files", "incoming", "1", "--extract", folder.string()}));
    ASSERT_EQ(again.exitCode, 0) << again.output;
    // On the second run both the plain name and "(2)" are taken, so the first file moves on to
    // "(3)".
    EXPECT_EQ(fileBytes(folder / "Скан письма 1_2 (3).pdf"), twoChunks());
    // A default directory_iterator is the end, so this counts the entries: 3 from the first run
    // and 3 from the second. A temporary file left behind would make it more.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 6);
}

TEST_P(FilesToolTest, ADamagedFileIsRefusedAndNotWrittenOut) {
    // The statement names no file, but only the two-chunk one has a chunk with seq 1. Chunk 0
    // stays good, so the tool can read a sound beginning before the checksum of the whole gives
    // the damage away.
    database.connect()->execute("UPDATE doc_file_chunk SET data = ? WHERE seq = 1", {Value::blob("x")});
    std::filesystem::path folder = out.path() / "out";
    ProgramRun run = runTool(tool({"files", "incoming", "1", "--extract", folder.string()}));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("differs from what was stored"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Скан письма 1_2.pdf"));
    // Neither the final name nor the ".partial" one may remain, or a damaged file could be taken
    // for a good one.
    EXPECT_FALSE(std::filesystem::exists(folder / "Скан письма 1_2.pdf.partial"));
}

INSTANTIATE_TEST_SUITE_P(Engines, FilesToolTest, ::testing::ValuesIn(testEngines()), engineTestName);

using FilesCopyOnServer = PostgresOnlyTest;

TEST_F(FilesCopyOnServer, SqliteToPostgresAndBackKeepsEveryFileAndChecksum) {
    DocumentDatabase file(Engine::Sqlite);
    auto original = file.connect();
    addFile(*original, {"vhod", 1}, "Скан письма 1/2.pdf", twoChunks());
    addFile(*original, {"vhod", 2}, "пустой.txt", "");
    addFile(*original, {"vihod", 1}, "ответ.pdf", "ответ");
    // Ids 1, 2 and 3 are given so far. Removing 3 and adding another, which gets 4, leaves a gap
    // the copies have to keep: 1, 2, 4.
    DocumentFiles(*original).remove(DocumentFiles(*original).list({"vihod", 1}).front().id);
    addFile(*original, {"vihod", 1}, "ответ подписанный.pdf", "ответ подписан");
    TestDatabase server(Engine::Postgres);
    TempDir dir;
    std::filesystem::path back = dir.path() / "back.db";

    ProgramRun there = runTool({"copy", file.connectionString(), server.connectionString()});
    ASSERT_EQ(there.exitCode, 0) << there.output;
    EXPECT_THAT(there.output, HasSubstr("The documents' files came along, 3 in all, every checksum checked."));
    // The summary speaks of the documents' files, so the table's name must not reach the user.
    EXPECT_THAT(there.output, Not(HasSubstr("doc_file")));
    // The second copy reads what the first one wrote, so a loss on either leg shows in the last
    // database.
    ProgramRun home = runTool({"copy", server.connectionString(), back.string()});
    ASSERT_EQ(home.exitCode, 0) << home.output;

    auto copy = server.connect();
    SqliteConnection returned(back);
    std::vector<std::string> files = fileRows(*original);
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(fileRows(*copy), files);
    EXPECT_EQ(fileRows(returned), files);
    // One connection is held by a pointer and the other is a local object; plain pointers let the
    // same checks run on both, and both outlive the loop.
    for (Connection* side : std::vector<Connection*>{copy.get(), &returned}) {
        DocumentFiles stored(*side);
        for (const StoredFile& listed : stored.list({"vhod", 1})) {
            std::string bytes;
            // The rows compared above hold only the recorded checksum, so the content is read back
            // chunk by chunk and compared itself.
            stored.read(listed.id, [&](std::string_view chunk) { bytes.append(chunk); });
            EXPECT_EQ(bytes, twoChunks());
        }
        // A file added now gets a number after every one the source gave, the removed one's too.
        addFile(*side, {"vhod", 3}, "новый.pdf", "новый");
        // The source's highest id is 4, so the next is 5. Rows inserted with their ids given do
        // not move a Postgres sequence on, so a copy has to see to the counter as well as the
        // rows.
        EXPECT_EQ(stored.list({"vhod", 3}).front().id, 5);
    }
}

TEST_F(FilesCopyOnServer, ADamagedFileStopsTheCopyAndLeavesTheServerAsItWas) {
    DocumentDatabase file(Engine::Sqlite);
    auto original = file.connect();
    addFile(*original, {"vhod", 1}, "скан.pdf", twoChunks());
    // Only the chunk changes; the recorded checksum stays that of the good bytes, and the copy
    // finds the damage by that difference.
    original->execute("UPDATE doc_file_chunk SET data = ? WHERE seq = 0", {Value::blob("испорчено")});
    TestDatabase server(Engine::Postgres);
    ProgramRun run = runTool({"copy", file.connectionString(), server.connectionString()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("The file скан.pdf (id 1) differs from its checksum in the source"));
    // ElementsAre() with no arguments matches only an empty list: the server began without tables
    // and must end so, with not even the empty schema left. A new connection looks, so it sees
    // only what was committed.
    EXPECT_THAT(server.connect()->tableNames(), ElementsAre());
}

} // namespace
} // namespace docreg::test
