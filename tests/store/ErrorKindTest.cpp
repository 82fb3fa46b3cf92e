// What the data module's refusals carry for the windows and the tool to word: each error's kind and its data.
#include "db/DatabaseError.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/StoreFixture.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <fstream>
#include <functional>

namespace docreg::test {
namespace {

using ErrorKindTest = StoreTest;

/// The error the data module gives when it starts in `folder` on the docs.mdb that `write` makes there.
DatabaseError startingOn(const TempDir& folder, const std::function<void(std::ofstream&)>& write) {
    // Has to come before the file is opened, because docs.mdb is a relative name and must land in
    // this folder.
    WorkingDirectory cwd(folder.path());
    std::ofstream file("docs.mdb", std::ios::binary);
    write(file);
    // Flushes the buffered bytes to disk before the module looks at the file.
    file.close();
    TDM module;
    return thrownError([&] { module.DataModuleCreate(); });
}

// Provokes each refusal in turn on one open module and compares everything the error carries,
// including the fields that should stay empty for that kind.
TEST_P(ErrorKindTest, EachRefusalCarriesItsKindAndData) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    TempDir folder;
    const std::string docs = (folder.path() / "docs.mdb").string();
    struct Case {
        const char* what;
        // Runs only when the loop reaches the case, not when the table is built, so each one meets
        // the state the cases before it left behind.
        std::function<DatabaseError()> provoke;
        DatabaseErrorKind kind;
        std::vector<std::string> bothChanged;
        std::string entry;
        int64_t documents;
        std::string path;
        NotADatabaseReason reason; ///< for NotADatabase only
    };
    // The order is part of the test. The second and third cases first cancel the edit whose post
    // was just refused, and the fourth closes vhod, which no later case uses.
    const Case cases[] = {
        {"changed elsewhere",
         [&] {
             // Three fields are edited here and two of them elsewhere. descr changed on this side
             // only, so it is missing from the expected list, which names the fields by their
             // captions.
             EXPECT_TRUE(vhod.locate("number", std::to_string(kMixed)));
             vhod.edit();
             vhod.fieldByName("tema").setString("Здесь");
             vhod.fieldByName("on_vihod").setString("Исх. 1");
             vhod.fieldByName("descr").setString("Только здесь");
             other->execute("UPDATE vhod SET tema = 'Там', on_vihod = 'Исх. 2' WHERE number = ?",
                            {Value::integer(kMixed)});
             return thrownError([&] { vhod.post(); });
         },
         DatabaseErrorKind::RowChangedElsewhere,
         {"Тема", "На исходящее"},
         "",
         0,
         "",
         {}},
        {"deleted elsewhere",
         [&] {
             // Drops the edit the first case could not post, so that locate and edit start from a
             // clean record.
             vhod.cancel();
             EXPECT_TRUE(vhod.locate("number", std::to_string(kUnassigned)));
             vhod.edit();
             vhod.fieldByName("tema").setString("Поздно");
             other->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(kUnassigned)});
             return thrownError([&] { vhod.post(); });
         },
         DatabaseErrorKind::RowDeletedElsewhere,
         {},
         "",
         0,
         "",
         {}},
        {"an entry in use",
         [&] {
             vhod.cancel();
             // Entry 1 is still used by documents, so the error has to give its name and how many
             // use it, here 2.
             EXPECT_TRUE(dm.ADOTableSource.locate("number", "1"));
             return thrownError([&] { dm.ADOTableSource.deleteRecord(); });
         },
         DatabaseErrorKind::EntryInUse,
         {},
         "ООО «Вектор»",
         2,
         "",
         {}},
        {"a closed dataset",
         [&] {
             // The dataset is closed on purpose, so that even a plain count is refused.
             vhod.close();
             return thrownError([&] { vhod.recordCount(); });
         },
         DatabaseErrorKind::DatasetClosed,
         {},
         "",
         0,
         "",
         {}},
        {"no database",
         [&] { return startingOn(folder, [](std::ofstream& file) { file << std::string(4096, 'x'); }); },
         DatabaseErrorKind::NotADatabase,
         {},
         "",
         0,
         docs,
         NotADatabaseReason::OtherContent},
        {"an old Jet file",
         [&] {
             // Uses the same folder as the case before. Opening the stream truncates docs.mdb, so
             // none of the 4096 x characters remain behind the shorter content.
             return startingOn(folder, [](std::ofstream& file) {
                 file << std::string(4, '\0') << "Standard Jet DB" << std::string(2000, '\0');
             });
         },
         DatabaseErrorKind::NotADatabase,
         {},
         "",
         0,
         docs,
         // Its tables unread: a data module without a reader of old files cannot tell whose it is.
         NotADatabaseReason::JetFileUnread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DatabaseError error = c.provoke();
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.fieldsChangedOnBothSides(), c.bothChanged);
        EXPECT_EQ(error.entry(), c.entry);
        EXPECT_EQ(error.documents(), c.documents);
        EXPECT_EQ(error.path(), c.path);
        // The other cases leave the reason at its default value, which says nothing about them, so
        // it is compared for this kind only.
        if (c.kind == DatabaseErrorKind::NotADatabase) {
            EXPECT_EQ(error.notADatabaseReason(), c.reason);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ErrorKindTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
