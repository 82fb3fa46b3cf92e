// What only the SQLite engine does: the rules for opening a file, the sharing settings, and the column kinds it
// reads from declared types.
#include "db/SqliteConnection.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseError.h"
#include "db/JetFile.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/OrdinaryUser.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <fstream>
#include <functional>

namespace docreg {
namespace {

using test::errorMessage;

TEST(SqliteConnection, MissingFileIsAnErrorNamingThePathAndNothingIsCreated) {
    test::TempDir dir;
    auto file = dir.path() / "docs.mdb";
    std::string message = errorMessage([&] { SqliteConnection connection(file); });
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(file));
}

/// "kind: reason path" of the error, for errors that a child process reports as a message.
std::string kindAndPath(const DatabaseError& error) {
    // In the order of NotADatabaseReason.
    const char* const reasons[] = {"missing", "a folder", "empty", "other content", "a Jet file"};
    switch (error.kind()) {
    case DatabaseErrorKind::NotADatabase:
        // The reason's numeric value is the index into the array, so a reason added to the enum
        // needs its text at the same position here.
        return std::string("not a database: ") + reasons[static_cast<int>(error.notADatabaseReason())] + " " +
               error.path();
    case DatabaseErrorKind::ReadOnly:
        return "read-only " + error.path();
    default:
        return "other " + error.path();
    }
}

// Writes the start of a Jet file and no usable database: 4 bytes, the 15 characters of the
// format's name and 2000 zero bytes, 2019 in all. The zero bytes come from counted strings,
// because a plain literal would end at its first zero.
void writeJetHeader(const std::filesystem::path& file) {
    std::string header(4, '\0');
    header[1] = 1;
    header += "Standard Jet DB";
    header += std::string(2000, '\0');
    std::ofstream(file, std::ios::binary) << header;
}

// The engine says what it found; only where a connection is opened is a Jet file told from any other file.
TEST(SqliteConnection, AFileThatCannotServeIsRefusedWithWhyAndItsPath) {
    // Holds two expected answers for one file: what the engine alone reports, and what remains
    // after the error has passed through recogniseJetFile.
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& file)> prepare;
        bool readOnly;
        const char* refused;    ///< by the engine
        const char* recognised; ///< once the opener looked for a Jet file
    };
    const auto text = [](const std::filesystem::path& file) { std::ofstream(file) << std::string(4096, 'x'); };
    // The last two cases differ only in content. Both are refused by the engine as read-only, but
    // the Jet file's error then changes to name the format, since write permission would not make
    // it usable, while the text file's error stays read-only.
    const Case cases[] = {
        {"nothing", [](const auto&) {}, false, "not a database: missing", "not a database: missing"},
        {"a folder", [](const auto& file) { std::filesystem::create_directory(file); }, false,
         "not a database: a folder", "not a database: a folder"},
        {"an empty file", [](const auto& file) { std::ofstream{file}; }, false, "not a database: empty",
         "not a database: empty"},
        {"text", text, false, "not a database: other content", "not a database: other content"},
        {"a Jet file", writeJetHeader, false, "not a database: other content", "not a database: a Jet file"},
        {"a read-only Jet file", writeJetHeader, true, "read-only", "not a database: a Jet file"},
        {"a read-only text file", text, true, "read-only", "read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const auto file = dir.path() / "docs.mdb";
        c.prepare(file);
        test::openToEveryone(dir.path());
        // Write permission is taken away after prepare has written the content.
        if (c.readOnly)
            std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
        // The attempt runs as an ordinary user because permission bits do not hold back root. Only
        // a message comes back from there, so kind, reason and path are packed into the text of a
        // new error, once as the engine threw it and once after recognition.
        std::string refused = test::errorMessageAsOrdinaryUser([&] {
            DatabaseError error = test::thrownError([&] { SqliteConnection connection(file); });
            // Looks at the engine's own error, before recognition. No expected text has this
            // suffix, so an engine message that named the import tool would fail the comparison.
            bool namesTheTool = std::string(error.what()).find("docreg-db import") != std::string::npos;
            throw DatabaseError(kindAndPath(error) + " | " + kindAndPath(recogniseJetFile(error)) +
                                (namesTheTool ? " | names docreg-db import" : ""));
        });
        // For the read-only Jet file the whole text is "read-only", the path, a bar, "not a
        // database: a Jet file" and the path again.
        EXPECT_EQ(refused, std::string(c.refused) + " " + file.string() + " | " + c.recognised + " " + file.string());
    }
}

TEST(SqliteConnection, FileThatIsNoDatabaseIsAnError) {
    test::TempDir dir;
    auto file = dir.path() / "docs.mdb";
    // The file has 4096 bytes of text, so it is refused for its content and not for being empty.
    std::ofstream(file) << std::string(4096, 'x');
    std::string message = errorMessage([&] { SqliteConnection connection(file); });
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find("not a database"), std::string::npos) << message;
}

// Each of these would otherwise open and fail only at the first save, or with a message about something else.
TEST(SqliteConnection, FilesThatCannotServeAreRefusedAtOpenSayingWhy) {
    using std::filesystem::perms;
    // The expected message starts with the closing quote of the name, so the check also proves
    // that the file or folder is named directly before it.
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& file)> prepare;
        bool namesTheFolder;
        const char* message; ///< after the file's or folder's name
    };
    const Case cases[] = {
        {"a folder", [](const auto& file) { std::filesystem::create_directory(file); }, false,
         "' is a folder, not a database file."},
        {"an empty file", [](const auto& file) { std::ofstream{file}; }, false,
         "' is an empty file, not a docreg database. A new database is made with \"docreg-db create\"."},
        {"a read-only file",
         [](const auto& file) {
             // The table makes this a real, non-empty database, which leaves the permissions as
             // the one reason to refuse it. The returned connection is a temporary that goes away
             // at the end of this statement, before they change.
             SqliteConnection::createFile(file)->execute("CREATE TABLE item (number INTEGER PRIMARY KEY)");
             std::filesystem::permissions(file, perms::owner_read | perms::group_read | perms::others_read);
         },
         false,
         "' is read-only for this user, so no change could be saved. Give the program's users write permission "
         "on the file."},
        {"a writable file in a read-only folder",
         [](const auto& file) {
             SqliteConnection::createFile(file)->execute("CREATE TABLE item (number INTEGER PRIMARY KEY)");
             // The file itself is made writable for everyone, so that the folder alone is at
             // fault.
             std::filesystem::permissions(file, perms::owner_write | perms::group_write | perms::others_write,
                                          std::filesystem::perm_options::add);
             // This comes last, as creating the database needs a writable folder. Read and search
             // permission remain, so the file can still be found and opened.
             std::filesystem::permissions(file.parent_path(), perms::owner_exec | perms::owner_read |
                                                                  perms::group_exec | perms::group_read |
                                                                  perms::others_exec | perms::others_read);
         },
         true,
         "' of the database file 'docs.mdb' is read-only for this user: every save makes a journal file beside the "
         "database there, so no change "
         "could be saved. Give the program's users write permission on the folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // Called before prepare, unlike in the test above, so that it cannot loosen the folder
        // that the last case makes read-only.
        test::openToEveryone(dir.path());
        const auto file = dir.path() / "docs.mdb";
        c.prepare(file);
        // A folder has no file size to ask for, so it gets 0, and the comparison below is skipped
        // for it.
        const auto before = std::filesystem::is_regular_file(file) ? std::filesystem::file_size(file) : 0;
        std::string message = test::errorMessageAsOrdinaryUser([&] { SqliteConnection connection(file); });
        const std::string named = c.namesTheFolder ? dir.path().string() : file.string();
        EXPECT_NE(message.find("'" + named + c.message), std::string::npos) << message;
        if (std::filesystem::is_regular_file(file)) {
            EXPECT_EQ(std::filesystem::file_size(file), before);
        }
        // A refused open may leave no trace: the size is unchanged and no journal lies beside the
        // file.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "docs.mdb-journal"));
        // Gives the owner write permission back, without which the files in the read-only folder
        // could not be deleted afterwards by an ordinary user.
        std::filesystem::permissions(dir.path(), perms::owner_all);
    }
}

// Conversion is allowed where nothing is lost: the text '12' reads as 12 and 3.0 as 3. For 2.5,
// other text and binary data the error names the column by its alias and describes the value, with
// binary data given by its length, so x'00ff' is 2 bytes and x'' is 0.
TEST(SqliteConnection, AValueThatIsNoIntegerReadAsOneIsAnErrorSayingItsKind) {
    test::TestDatabase database(test::Engine::Sqlite);
    auto connection = database.connect();
    auto rows = connection->query("SELECT 'yes' AS IsDo, '12', 3.0, 2.5 AS id_vhod, x'00ff' AS number, x'' AS n");
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(errorMessage([&] { rows->integerAt(0); }), "The column IsDo holds 'yes', which is not an integer");
    EXPECT_EQ(rows->integerAt(1), 12);
    EXPECT_EQ(rows->integerAt(2), 3);
    EXPECT_EQ(errorMessage([&] { rows->integerAt(3); }),
              "The column id_vhod holds the decimal number 2.5, which is not an integer");
    EXPECT_EQ(errorMessage([&] { rows->integerAt(4); }),
              "The column number holds binary data of 2 bytes, which is not an integer");
    EXPECT_EQ(errorMessage([&] { rows->integerAt(5); }),
              "The column n holds binary data of 0 bytes, which is not an integer");
}

TEST(SqliteConnection, AResultFailingAsItIsTakenIntoMemoryTellsItsReaderNotTheWriter) {
    test::TestDatabase database(test::Engine::Sqlite);
    auto connection = database.connect();
    connection->execute("CREATE TABLE item (number INTEGER PRIMARY KEY, title TEXT)");
    connection->execute("INSERT INTO item (title) VALUES ('один'), ('два'), ('три')");
    // The third row's value cannot be computed: the statement fails there.
    auto rows = connection->query(
        "SELECT CASE WHEN number = 3 THEN abs(-9223372036854775807 - 1) ELSE number END FROM item ORDER BY number");
    // One row is taken and the result is left open, so the write below comes while two rows, the
    // failing one among them, are still unread.
    ASSERT_TRUE(rows->next());
    // The write reports its own 3 rows even though the open result on the same connection is bound
    // to fail.
    EXPECT_EQ(connection->execute("UPDATE item SET title = 'изменён'"), 3) << "the write is not blamed";
    EXPECT_EQ(rows->integerAt(0), 1);
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->integerAt(0), 2);
    // The stored failure surfaces when the reader reaches the third row. The value there is the
    // smallest 64-bit integer, whose absolute value does not fit in 64 bits, so abs raises the
    // overflow.
    EXPECT_THAT(errorMessage([&] { rows->next(); }), ::testing::HasSubstr("integer overflow"));
    // The error is reported once; after it the result is simply at its end.
    EXPECT_FALSE(rows->next());
}

TEST(SqliteConnection, SharedFileSettings) {
    test::TestDatabase database(test::Engine::Sqlite);
    auto connection = database.connect();
    auto mode = connection->query("PRAGMA journal_mode");
    ASSERT_TRUE(mode->next());
    EXPECT_EQ(mode->textAt(0), "delete");
    auto synchronous = connection->query("PRAGMA synchronous");
    ASSERT_TRUE(synchronous->next());
    EXPECT_EQ(synchronous->integerAt(0), 3) << "EXTRA, which also syncs the folder after the journal is deleted";
    // How long a write waits for another's lock is the busy wait's, tested with the wait observer.
}

TEST(SqliteConnection, RelativeDataSourceIsInTheWorkingDirectory) {
    test::TestDatabase database(test::Engine::Sqlite);
    // The table serves as a mark: finding its single column through the relative path shows that
    // this very file was opened.
    database.connect()->execute("CREATE TABLE item (number INTEGER PRIMARY KEY)");
    test::WorkingDirectory cwd(database.dir());
    // The Jet provider name is accepted for a file that SQLite made, so the provider in the string
    // does not decide the file's format.
    auto connection = openConnection("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=docs.mdb");
    EXPECT_EQ(connection->tableColumns("item").size(), 1u);
}

TEST(SqliteConnection, ColumnKindsOfATableMadeElsewhere) {
    test::TestDatabase database(test::Engine::Sqlite);
    auto connection = database.connect();
    // A length decides between text and memo: CHAR(5) is text(5), while VARCHAR without one is
    // memo. NUMERIC and a column with no type also read as memo, and the integer primary key
    // counts as a counter.
    connection->execute("CREATE TABLE Extra (Id INTEGER PRIMARY KEY, big BIGINT, flag BIT, yes YESNO, ok BOOLEAN, "
                        "code CHAR(5), free VARCHAR, amount NUMERIC(5,2), day DATE, moment TIMESTAMP, note TEXT, "
                        "untyped, Title NVARCHAR(30))");
    // The table was created as Extra and is asked for as extra, so the lookup ignores case while
    // the column names keep their declared spelling.
    EXPECT_THAT(test::describeColumns(connection->tableColumns("extra")),
                ::testing::ElementsAre("Id counter", "big integer", "flag Boolean", "yes Boolean", "ok Boolean",
                                       "code text(5)", "free memo", "amount memo", "day date", "moment date",
                                       "note memo", "untyped memo", "Title text(30)"))
        << "names as declared";
}

} // namespace
} // namespace docreg
