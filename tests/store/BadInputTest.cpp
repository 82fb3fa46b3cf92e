// Bad input as the clerk meets it, every case in one table: options.ini, the database file, tables made by another
// tool, values of the wrong kind, filter texts. Each gives what the program shows (the error box's message, or the
// rows where the input is no error) and leaves the database as it was.
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/OrdinaryUser.h"
#include "tests/common/StoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace docreg::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

/// One case's database (the seed data set) and the working folder the program starts in, apart from it, so that a
/// connection string that is not read cannot fall back on the database by chance.
struct Scene {
    explicit Scene(Engine engine) : database(engine) {}

    fs::path databaseFile() const { return database.dir() / "docs.mdb"; }
    fs::path optionsFile() const { return work.path() / "options.ini"; }
    void writeOptions(const std::string& bytes) const { std::ofstream(optionsFile(), std::ios::binary) << bytes; }
    void nameTheDatabase() const { writeOptions("[Options]\nConnectionString=" + database.connectionString() + "\n"); }
    void execute(const std::vector<std::string>& statements) const {
        auto connection = database.connect();
        for (const std::string& statement : statements)
            connection->execute(statement);
    }

    DocumentDatabase database;
    TempDir work;
};

struct BadInput {
    const char* what;
    bool sqliteOnly;
    /// Run as a user whom file permissions stop (the tests may run as root).
    bool asOrdinaryUser;
    /// Spoils what options.ini names (written before) or options.ini itself.
    std::function<void(const Scene&)> prepare;
    /// What the clerk does, and what the program shows then; the error box shows the message of a DatabaseError.
    std::function<std::string(TDM&)> act;
    /// {work}, {folder} and {file} stand for the working folder, the database's folder and its file.
    std::string shown;
};

std::string startUp(TDM& dm) {
    dm.DataModuleCreate();
    return "(no error)";
}

/// The subjects the incoming register shows with `filter`.
std::string withFilter(TDM& dm, const std::string& filter) {
    dm.ADOTableVhod.setFilterText(filter);
    const int tema = dm.ADOTableVhod.fieldByName("tema").index();
    std::string subjects;
    for (int row = 0; row < dm.ADOTableVhod.displayRowCount(); ++row)
        subjects += (subjects.empty() ? "" : ", ") + dm.ADOTableVhod.displayValue(row, tema).asText();
    return subjects.empty() ? "(no document)" : subjects;
}

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

/// The filter as its message quotes it: the first 200 characters.
std::string quotedFilter(const std::string& filter) {
    return "\"" + filter.substr(0, 200) + "...\"";
}

std::string replaced(std::string text, const std::string& placeholder, const std::string& by) {
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + by.size()))
        text.replace(at, placeholder.size(), by);
    return text;
}

/// What is stored: each file in the database file's folder by its bytes, with whatever else is there (a journal
/// left, a folder in the file's place); a server's database as a dump of every table.
std::vector<std::string> stored(const Scene& scene) {
    if (scene.database.engine() == Engine::Postgres)
        return databaseDump(*scene.database.connect());
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(scene.database.dir())) {
        std::string name = fs::relative(entry.path(), scene.database.dir()).string();
        if (!entry.is_regular_file()) {
            entries.push_back(name + "/");
            continue;
        }
        const std::string bytes = fileBytes(entry.path());
        entries.push_back(name + ": " + std::to_string(bytes.size()) + " bytes, hash " +
                          std::to_string(std::hash<std::string>{}(bytes)));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

const std::string kDeepBrackets = repeated("(", 50000) + "number = 1" + repeated(")", 50000);
const std::string kDeepNots = repeated("NOT ", 200000) + "number = 1";

const std::vector<BadInput>& badInputs() {
    using fs::perms;
    static const std::vector<BadInput> cases = {
        // Tables made by another tool.
        {"a reference list whose number column is not declared integer", true, false,
         [](const Scene& s) {
             s.execute(
                 {"DROP TABLE makers", "CREATE TABLE makers (number, FIO)", "INSERT INTO makers VALUES (1, 'Иванов')"});
         },
         startUp,
         "ADOTableMakers: the key column 'number' of the table makers is of the kind memo; it must be an integer "
         "counter."},
        {"a key column of another type", false, false,
         [](const Scene& s) {
             s.execute({"DROP TABLE source", "CREATE TABLE source (number VARCHAR(20), name VARCHAR(100))",
                        "INSERT INTO source VALUES ('1', 'ООО «Вектор»')"});
         },
         startUp,
         "ADOTableSource: the key column 'number' of the table source is of the kind text; it must be an integer "
         "counter."},
        {"'yes' in a done column", true, false,
         [](const Scene& s) { s.execute({"UPDATE VhodMakers SET IsDo = 'yes' WHERE number = 1"}); }, startUp,
         "ADOTableVhodMakers: the column IsDo of the table VhodMakers holds 'yes' in the row whose number is 1, which "
         "is no Boolean value."},

        // Filter texts.
        {"50,000 nested brackets", false, false, nullptr,
         [](TDM& dm) {
             startUp(dm);
             return withFilter(dm, kDeepBrackets);
         },
         "Invalid filter " + quotedFilter(kDeepBrackets) +
             ": brackets and NOT nest deeper than 100 levels at character 101."},
        {"200,000 NOTs", false, false, nullptr,
         [](TDM& dm) {
             startUp(dm);
             return withFilter(dm, kDeepNots);
         },
         "Invalid filter " + quotedFilter(kDeepNots) +
             ": brackets and NOT nest deeper than 100 levels at character 401."},
        {"malformed UTF-8 in a filter: its bytes match only themselves", false, false,
         [](const Scene& s) {
             s.execute({"UPDATE vhod SET tema = 'á' WHERE number = 1", "UPDATE vhod SET tema = 'Á' WHERE number = 2"});
         },
         [](TDM& dm) {
             startUp(dm);
             // \xC3 without its continuation byte, then 'A': once read as the letter á.
             std::string malformed = withFilter(dm, "tema = '\xC3"
                                                    "A'");
             return malformed + " / " + withFilter(dm, "tema = 'á'");
         },
         "(no document) / á, Á"},

        // options.ini.
        {"many password keys in the connection string", true, false,
         [](const Scene& s) {
             std::string connection = "Provider=SQLite;Data Source=" + (s.database.dir() / "*" / "docs.mdb").string();
             for (int key = 0; key < 20; ++key)
                 connection += ";Password" + std::to_string(key) + "=*";
             s.writeOptions("[Options]\nConnectionString=" + connection + "\n");
         },
         startUp, "Could not find file '{folder}/***/docs.mdb'."},
        {"options.ini unreadable", true, true, [](const Scene& s) { fs::permissions(s.optionsFile(), perms::none); },
         startUp, "The configuration file '{work}/options.ini' cannot be read: Permission denied."},
        {"options.ini a folder", true, false,
         [](const Scene& s) {
             fs::remove(s.optionsFile());
             fs::create_directory(s.optionsFile());
         },
         startUp, "The configuration file '{work}/options.ini' cannot be read: it is a folder."},
        {"options.ini in UTF-16 with its byte-order mark", false, false,
         [](const Scene& s) {
             std::string bytes = "\xFF\xFE";
             for (char c : "[Options]\r\nConnectionString=" + s.database.connectionString() + "\r\n")
                 bytes += {c, '\0'};
             s.writeOptions(bytes);
         },
         [](TDM& dm) {
             startUp(dm);
             return "the incoming register shows " + std::to_string(dm.ADOTableVhod.recordCount()) + " documents";
         },
         "the incoming register shows 4 documents"},
        {"a NUL in the connection string", true, false,
         [](const Scene& s) {
             s.writeOptions("[Options]\nConnectionString=Provider=SQLite;Data Source=" + s.databaseFile().string() +
                            "\0.old\n"s);
         },
         startUp,
         "The value of ConnectionString in '{work}/options.ini' holds a NUL character; save the file again as plain "
         "text."},

        // The database file.
        {"a zero-length file", true, false, [](const Scene& s) { fs::resize_file(s.databaseFile(), 0); }, startUp,
         "'{file}' is an empty file, not a docreg database. A new database is made with \"docreg-db create\"."},
        {"a folder as the database", true, false,
         [](const Scene& s) {
             fs::remove(s.databaseFile());
             fs::create_directory(s.databaseFile());
         },
         startUp, "'{file}' is a folder, not a database file."},
        {"a read-only file", true, true,
         [](const Scene& s) {
             fs::permissions(s.databaseFile(), perms::owner_read | perms::group_read | perms::others_read);
         },
         startUp,
         "The database file '{file}' is read-only for this user, so no change could be saved. Give the program's "
         "users write permission on the file."},
        {"a writable file in a read-only folder", true, true,
         [](const Scene& s) {
             fs::permissions(s.database.dir(), perms::owner_read | perms::owner_exec | perms::group_read |
                                                   perms::group_exec | perms::others_read | perms::others_exec);
         },
         startUp,
         "The folder '{folder}' of the database file 'docs.mdb' is read-only for this user: every save makes a "
         "journal file beside the database there, so no change could be saved. Give the program's users write "
         "permission on the folder."},
        {"a file that is no database", true, false,
         [](const Scene& s) {
             std::ofstream(s.databaseFile(), std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
         },
         startUp, "{file}: file is not a database"},
        {"a missing file", true, false, [](const Scene& s) { fs::remove(s.databaseFile()); }, startUp,
         "Could not find file '{file}'."},
    };
    return cases;
}

using BadInputTest = ::testing::TestWithParam<Engine>;

TEST_P(BadInputTest, EachIsSaidClearlyAndChangesNothing) {
    for (const BadInput& c : badInputs()) {
        if (c.sqliteOnly && GetParam() != Engine::Sqlite)
            continue;
        SCOPED_TRACE(c.what);
        Scene scene(GetParam());
        if (c.asOrdinaryUser) {
            openToEveryone(scene.work.path());
            openToEveryone(scene.database.dir());
        }
        scene.nameTheDatabase();
        if (c.prepare)
            c.prepare(scene);
        const std::vector<std::string> before = stored(scene);

        std::string shown;
        {
            WorkingDirectory cwd(scene.work.path());
            auto act = [&] {
                TDM dm{pageRows()};
                shown = c.act(dm);
            };
            if (c.asOrdinaryUser)
                shown = errorMessageAsOrdinaryUser(act);
            else if (std::string message = errorMessage(act); message != "(no error)")
                shown = message;
        }
        std::string expected = replaced(c.shown, "{work}", scene.work.path().string());
        expected = replaced(expected, "{file}", scene.databaseFile().string());
        expected = replaced(expected, "{folder}", scene.database.dir().string());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(stored(scene), before) << "the database changed";
        fs::permissions(scene.database.dir(), fs::perms::owner_all, fs::perm_options::add);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BadInputTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
