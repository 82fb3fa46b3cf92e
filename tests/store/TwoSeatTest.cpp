// Two desks on one database, each with its own data module and working folder: a post that finds the row
// changed or deleted by the other seat is refused and the other's change survives; each seat sees the
// other's changes when it reopens a dataset.
#include "db/DatabaseError.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/StoreFixture.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;

const std::string kRowChanged =
    "Row cannot be located for updating. Some values may have been changed since it was last read.";

/// The refusal of a save whose row the other seat deleted.
void expectDeletedMeanwhile(const DatabaseError& refusal) {
    EXPECT_EQ(refusal.kind(), DatabaseErrorKind::RowDeletedElsewhere);
    EXPECT_EQ(refusal.what(), kRowChanged);
}

void reopen(Dataset& dataset) {
    dataset.close();
    dataset.open();
}

/// Two seats on the seed data set (tests/common/SeedData.h).
class TwoSeatTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam());
        observer = database->connect();
        database->writeOptions();
        std::filesystem::copy_file(database->dir() / "options.ini", secondDir.path() / "options.ini");
        open(first, database->dir());
        open(second, secondDir.path());
    }

    static void open(TDM& seat, const std::filesystem::path& dir) {
        WorkingDirectory cwd(dir);
        seat.DataModuleCreate();
    }

    std::string stored(const std::string& column, int64_t document) {
        auto rows = observer->query("SELECT " + column + " FROM vhod WHERE number = ?", {Value::integer(document)});
        if (!rows->next())
            return "(no row)";
        return rows->isNull(0) ? "(null)" : std::string(rows->textAt(0));
    }

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> observer;
    TempDir secondDir;
    TDM first{pageRows()};
    TDM second{pageRows()};
};

TEST_P(TwoSeatTest, SameDocument) {
    Dataset& mine = first.ADOTableVhod;
    Dataset& theirs = second.ADOTableVhod;
    ASSERT_TRUE(mine.locate("number", "1"));
    ASSERT_TRUE(theirs.locate("number", "1"));

    // Both change the subject: the later post is refused, its edit stays open, the first change survives.
    mine.edit();
    mine.fieldByName("tema").setString("Правка первого места");
    theirs.edit();
    theirs.fieldByName("tema").setString("Правка второго места");
    mine.post();
    DatabaseError changed = thrownError([&] { theirs.post(); });
    EXPECT_EQ(changed.kind(), DatabaseErrorKind::RowChangedElsewhere);
    EXPECT_EQ(changed.what(), kRowChanged);
    EXPECT_THAT(changed.fieldsChangedOnBothSides(), ElementsAre("Тема"));
    EXPECT_EQ(theirs.state(), DatasetState::Edit);
    EXPECT_EQ(theirs.fieldByName("tema").asString(), "Правка второго места");
    EXPECT_EQ(stored("tema", 1), "Правка первого места");
    theirs.cancel();

    // After its reopen the second seat sees the change and can build on it.
    EXPECT_EQ(theirs.fieldByName("tema").asString(), "Первый") << "a snapshot until reopened";
    reopen(theirs);
    EXPECT_EQ(theirs.fieldByName("tema").asString(), "Правка первого места");
    theirs.edit();
    theirs.fieldByName("on_vihod").setString("Исх. 12");
    theirs.post();

    // Different columns of one document: both saves stand.
    ASSERT_TRUE(mine.locate("number", "1"));
    mine.edit();
    mine.fieldByName("descr").setString("Содержание с первого места");
    mine.post();
    EXPECT_EQ(stored("on_vihod", 1), "Исх. 12");
    EXPECT_EQ(stored("descr", 1), "Содержание с первого места");

    // A document the other seat deleted cannot be saved either.
    ASSERT_TRUE(theirs.locate("number", "2"));
    ASSERT_TRUE(mine.locate("number", "2"));
    mine.deleteRecord();
    theirs.edit();
    theirs.fieldByName("tema").setString("Поздно");
    expectDeletedMeanwhile(thrownError([&] { theirs.post(); }));
    EXPECT_EQ(stored("tema", 2), "(no row)");
    theirs.cancel();
    reopen(theirs);
    EXPECT_EQ(theirs.recordCount(), kSeededDocuments - 1);
}

TEST_P(TwoSeatTest, DifferentDocuments) {
    Dataset& mine = first.ADOTableVhod;
    Dataset& theirs = second.ADOTableVhod;
    ASSERT_TRUE(mine.locate("number", "1"));
    ASSERT_TRUE(theirs.locate("number", "2"));
    mine.edit();
    mine.fieldByName("tema").setString("Первый, с первого места");
    theirs.edit();
    theirs.fieldByName("tema").setString("Второй, со второго места");
    mine.post();
    theirs.post();
    EXPECT_EQ(stored("tema", 1), "Первый, с первого места");
    EXPECT_EQ(stored("tema", 2), "Второй, со второго места");

    // The second seat's save reopened its register after the first seat's; the first sees it on its next reopen.
    ASSERT_TRUE(theirs.locate("number", "1"));
    EXPECT_EQ(theirs.fieldByName("tema").asString(), "Первый, с первого места");
    ASSERT_TRUE(mine.locate("number", "2"));
    EXPECT_EQ(mine.fieldByName("tema").asString(), "Второй");
    reopen(mine);
    ASSERT_TRUE(mine.locate("number", "2"));
    EXPECT_EQ(mine.fieldByName("tema").asString(), "Второй, со второго места");

    // A new document and an executor from one seat show on the other after a reopen.
    mine.insert();
    mine.fieldByName("tema").setString("Пятый");
    mine.post();
    second.ADOTableMakers.insert();
    second.ADOTableMakers.fieldByName("FIO").setString("Кузнецова Е. Н.");
    second.ADOTableMakers.post();
    EXPECT_FALSE(theirs.locate("tema", "Пятый")) << "not reopened yet";
    reopen(theirs);
    EXPECT_TRUE(theirs.locate("tema", "Пятый"));
    EXPECT_EQ(first.ADOTableMakers.recordCount(), kSeededExecutors);
    reopen(first.ADOTableMakers);
    EXPECT_TRUE(first.ADOTableMakers.locate("FIO", "Кузнецова Е. Н."));
}

TEST_P(TwoSeatTest, AssignmentsAndDoneMarks) {
    Dataset& myAssignments = first.ADOTableVhodMakers;
    Dataset& theirAssignments = second.ADOTableVhodMakers;
    ASSERT_TRUE(first.ADOTableVhod.locate("number", std::to_string(kMixed)));
    ASSERT_TRUE(second.ADOTableVhod.locate("number", std::to_string(kUnassigned)));

    // The first seat gives document 4 to an executor with the program's own statement; the second sees the
    // assignment once its assignment list reopens (or follows another document).
    first.ADOQuery1.close();
    first.ADOQuery1.setSqlText("Insert into VhodMakers (id_vhod,id_makers,date2) values (4,2,\"2026-03-05\")");
    first.ADOQuery1.execSql();
    EXPECT_EQ(theirAssignments.recordCount(), 0) << "not reopened yet";
    reopen(theirAssignments);
    ASSERT_EQ(theirAssignments.recordCount(), 1);
    EXPECT_EQ(theirAssignments.fieldByName("MakersFIO").asString(), "Петрова А. С.");
    EXPECT_EQ(theirAssignments.fieldByName("date2").asString(), "2026-03-05");
    EXPECT_FALSE(theirAssignments.fieldByName("IsDo").asBoolean());

    // The second seat marks document 1's open assignment done; the first sees the mark after a reopen.
    ASSERT_TRUE(second.ADOTableVhod.locate("number", std::to_string(kMixed)));
    ASSERT_EQ(theirAssignments.recordCount(), 2);
    ASSERT_FALSE(theirAssignments.fieldByName("IsDo").asBoolean());
    theirAssignments.edit();
    theirAssignments.fieldByName("IsDO").setBoolean(true);
    theirAssignments.post();
    EXPECT_FALSE(myAssignments.fieldByName("IsDo").asBoolean()) << "not reopened yet";
    reopen(myAssignments);
    EXPECT_TRUE(myAssignments.fieldByName("IsDo").asBoolean());

    // An assignment the other seat took away cannot be marked done.
    ASSERT_TRUE(first.ADOTableVhod.locate("number", std::to_string(kUnassigned)));
    ASSERT_TRUE(second.ADOTableVhod.locate("number", std::to_string(kUnassigned)));
    ASSERT_EQ(myAssignments.recordCount(), 1);
    theirAssignments.deleteRecord();
    myAssignments.edit();
    myAssignments.fieldByName("IsDO").setBoolean(true);
    expectDeletedMeanwhile(thrownError([&] { myAssignments.post(); }));
    myAssignments.cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, TwoSeatTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
