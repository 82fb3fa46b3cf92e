// The data module: opening from options.ini, failures at each step, the command query.
#include "db/ConnectionString.h"
#include "db/DatabaseError.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/StoreFixture.h"

#include <gmock/gmock.h>

#include <fstream>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;

// Checks how the data module opens its connection and table datasets, what it leaves open when a
// step fails, and how its query and edits reach the database. The parameterised tests run per
// engine and need options.ini in the working directory before DataModuleCreate() is called.
// Changes are made and checked through the fixture's `other`, not through the module, so they show
// what is really stored. The plain tests build their own SQLite databases and directories, because
// files are what they vary. activeDatasets() keeps the order of tableDatasets(), so a test can
// tell how far opening got.
std::vector<std::string> activeDatasets(TDM& dm) {
    std::vector<std::string> names;
    for (Dataset* dataset : dm.tableDatasets())
        if (dataset->active())
            names.push_back(dataset->name());
    return names;
}

using DataModuleTest = StoreTest;

// ElementsAre compares positions too, so this pins the order in which the eleven datasets are
// listed as well as the fact that they are all active.
TEST_P(DataModuleTest, OpensEveryDatasetFromOptionsIni) {
    openModule();
    EXPECT_THAT(activeDatasets(dm),
                ::testing::ElementsAre("ADOTableNosit", "ADOTableTypeDoc", "ADOTableSource", "ADOTablePlace",
                                       "ADOTableMakers", "ADOTableAccessMark", "ADOTableNomenclature", "ADOTableVhod",
                                       "ADOTableVihod", "ADOTableVhodMakers", "ADOTableVihodMakers"));
    EXPECT_EQ(dm.ADOTableNosit.recordCount(), 2);
    EXPECT_EQ(dm.ADOTableMakers.recordCount(), kSeededExecutors);
    EXPECT_EQ(dm.ADOTableVhod.recordCount(), kSeededDocuments);
    EXPECT_EQ(dm.ADOTableVihod.recordCount(), kSeededDocuments);
    // This dataset shows the assignments of the register's current record, not the whole
    // VhodMakers table, so the number depends on which document is current after opening.
    EXPECT_EQ(dm.ADOTableVhodMakers.recordCount(), 2);
    EXPECT_EQ(dm.ADOTableVhod.filterText(), "");
    EXPECT_EQ(dm.ADOConnection1.connectionString(), database->connectionString());
    for (const char* name : {"DataSourceNosit", "DataSourceTypeDoc", "DataSourceSource", "DataSourcePlace",
                             "DataSourceMakers", "DataSourceAccessMark", "DataSourceNomenclature", "DataSourceVhod",
                             "DataSourceVihod", "DataSourceVhodMakers", "DataSourceVihodMakers"}) {
        DataSource* source = dm.findDataSource(name);
        // ASSERT and not EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(source, nullptr) << name;
        // The dataset's name without its "ADOTable" prefix, put after "DataSource", has to give
        // the source's own name: ADOTableNosit leaves Nosit, which gives DataSourceNosit. A source
        // tied to another dataset fails here.
        EXPECT_EQ("DataSource" + source->dataset().name().substr(std::string("ADOTable").size()), name);
    }
    EXPECT_EQ(dm.findDataSource("DataSourceNothing"), nullptr);
}

TEST_P(DataModuleTest, MissingTableStopsAtThatDataset) {
    // The table must be gone before the module opens. vihod comes ninth in the opening order, so
    // the eight datasets before it stay active and the two assignment datasets after it are not
    // opened.
    other->execute("DROP TABLE vihod");
    try {
        openModule();
        // FAIL() returns from the test, so the checks below the catch run only when a
        // DatabaseError was thrown; an exception of another type fails the test by itself.
        FAIL() << "expected an error";
    } catch (const DatabaseError& e) {
        EXPECT_THAT(e.what(), HasSubstr("vihod"));
    }
    EXPECT_THAT(activeDatasets(dm),
                ::testing::ElementsAre("ADOTableNosit", "ADOTableTypeDoc", "ADOTableSource", "ADOTablePlace",
                                       "ADOTableMakers", "ADOTableAccessMark", "ADOTableNomenclature", "ADOTableVhod"));
    // A dataset that fails to open does not undo the connect step before it.
    EXPECT_TRUE(dm.ADOConnection1.connected());
}

TEST_P(DataModuleTest, CommandQueryRunsTheDoubleQuotedStatementAsWritten) {
    openModule();
    // Counts the whole table through `other`, whereas the dataset would show one document's rows
    // only. next() has to come before integerAt(), as it moves to the first row.
    auto assignmentCount = [&] {
        auto rows = other->query("SELECT count(*) FROM VhodMakers");
        rows->next();
        return rows->integerAt(0);
    };
    const int64_t seeded = assignmentCount();
    dm.ADOQuery1.close();
    // In standard SQL double quotes mark a column name, not text. The date has to arrive as a
    // value on each engine all the same, which the check of date2 below proves.
    dm.ADOQuery1.setSqlText("Insert into VhodMakers (id_vhod,id_makers,date2) values (4,2,\"2026-12-22\")");
    dm.ADOQuery1.execSql();
    // The insert went past the datasets, so the assignments are closed and opened to read it.
    // Moving to the last document first makes document 4 current, and its single assignment is the
    // new row.
    dm.ADOTableVhod.last();
    dm.ADOTableVhodMakers.close();
    dm.ADOTableVhodMakers.open();
    ASSERT_EQ(dm.ADOTableVhodMakers.recordCount(), 1);
    EXPECT_EQ(dm.ADOTableVhodMakers.fieldByName("date2").asString(), "2026-12-22");
    // The insert names no IsDo, so a row without a given value has to read as not done.
    EXPECT_FALSE(dm.ADOTableVhodMakers.fieldByName("IsDo").asBoolean());
    // The name is not part of the insert either; it is looked up from id_makers 2.
    EXPECT_EQ(dm.ADOTableVhodMakers.fieldByName("MakersFIO").asString(), "Петрова А. С.");

    // A missing executor number leaves a statement the database rejects.
    dm.ADOQuery1.close();
    dm.ADOQuery1.setSqlText("Insert into VhodMakers (id_vhod,id_makers,date2) values (4,,\"2026-12-22\")");
    EXPECT_THROW(dm.ADOQuery1.execSql(), DatabaseError);
    // One more than at the start: the first insert stays and the rejected one adds nothing.
    EXPECT_EQ(assignmentCount(), seeded + 1);
}

TEST_P(DataModuleTest, ClosingAtExitDropsPendingEditsWithoutSaving) {
    database->writeOptions();
    {
        WorkingDirectory cwd(database->dir());
        TDM seat{pageRows()};
        seat.DataModuleCreate();
        // Two edits are left pending, one in the assignments and one in the register, with no
        // post() for either.
        seat.ADOTableVhodMakers.edit();
        seat.ADOTableVhodMakers.fieldByName("IsDo").setBoolean(true);
        seat.ADOTableVhod.edit();
        seat.ADOTableVhod.fieldByName("tema").setString("Не сохранено");
        other->execute("DELETE FROM VhodMakers WHERE number = 1");
        // Leaving the scope destroys the module: a save here would fail and end the program.
    }
    // Read after the module is destroyed; a write made on the way out would show the typed text
    // instead of the seeded one.
    auto rows = other->query("SELECT tema FROM vhod WHERE number = 1");
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->textAt(0), "Первый");
}

TEST_P(DataModuleTest, DatasetsHaveTheirFieldsInTheirFixedOrderAndTheSchemasKey) {
    openModule();
    auto fieldNames = [](Dataset& dataset) {
        std::vector<std::string> names;
        for (int i = 0; i < dataset.fieldCount(); ++i)
            names.push_back(dataset.field(i).name());
        return names;
    };
    EXPECT_THAT(fieldNames(dm.ADOTableVhod),
                ::testing::ElementsAre("number", "date_control", "date_priem", "id_type_1", "id_type", "id_source",
                                       "id_palce", "tema", "descr", "TypeNosit", "TypeDocum", "Source", "Place",
                                       "on_vihod", "IsDo", "sender_number", "sender_date", "attachment_sheets",
                                       "signed_by", "sheets", "attachments", "id_access", "AccessMark", "id_case",
                                       "CaseIndex", "resolution", "resolution_author", "resolution_date",
                                       "id_controller", "ControllerFIO", "reg_index"));
    EXPECT_THAT(fieldNames(dm.ADOTableVihod),
                ::testing::ElementsAre("number", "date_control", "date_priem", "id_type_1", "id_type", "id_source",
                                       "id_palce", "tema", "descr", "TypeNosit", "TypeDocum", "Source", "Place",
                                       "id_vhod", "Number2_isx", "IsDo", "addressee", "signed_by", "sheets",
                                       "attachments", "id_access", "AccessMark", "id_case", "CaseIndex", "resolution",
                                       "resolution_author", "resolution_date", "id_controller", "ControllerFIO",
                                       "reg_index"));
    EXPECT_THAT(fieldNames(dm.ADOTableVhodMakers),
                ::testing::ElementsAre("number", "id_vhod", "id_makers", "date2", "IsDo", "MakersFIO"));
    EXPECT_THAT(fieldNames(dm.ADOTableVihodMakers),
                ::testing::ElementsAre("number", "id_makers", "date2", "IsDo", "MakersFIO", "id_vihod"));
    // ASSERT keeps field(1) below within range.
    ASSERT_EQ(dm.ADOTableMakers.fieldCount(), 2);
    EXPECT_EQ(dm.ADOTableMakers.field(1).name(), "FIO") << "spelled as the schema spells it";
    // The lookup ignores case, but the field keeps the schema's spelling.
    EXPECT_EQ(dm.ADOTableVhod.fieldByName("ISDO").name(), "IsDo");
    // The field is called id_palce, so id_place finds nothing, and the error has to name what was
    // asked for.
    EXPECT_THAT(errorMessage([&] { dm.ADOTableVhod.fieldByName("id_place"); }), HasSubstr("id_place"));
    // Compared with the position found by name and not with a fixed number, so the key may stand
    // anywhere in the field list.
    for (Dataset* dataset : dm.tableDatasets())
        EXPECT_EQ(dataset->keyFieldIndex(), dataset->findField("number")) << dataset->name();
}

TEST_P(DataModuleTest, RegistersReadThePageSizeTheModuleWasMadeWith) {
    database->writeOptions();
    WorkingDirectory cwd(database->dir());
    // With pages of three, opening reads rows 0, 1 and 2, so displayRowRead(2) holds and
    // displayRowRead(3) does not. recordCount() still gives the full number of documents, not the
    // number read so far.
    TDM threeRows{3};
    threeRows.DataModuleCreate();
    for (Dataset* reg : {&threeRows.ADOTableVhod, &threeRows.ADOTableVihod}) {
        SCOPED_TRACE(reg->name());
        EXPECT_EQ(reg->recordCount(), kSeededDocuments);
        EXPECT_TRUE(reg->hasUnreadRows());
        EXPECT_TRUE(reg->displayRowRead(2));
        EXPECT_FALSE(reg->displayRowRead(3));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DataModuleTest, ::testing::ValuesIn(testEngines()), engineTestName);

// Start-up without options.ini, and with one that names a missing file: SQLite only, as they are about files.
TEST(DataModuleFiles, WithoutOptionsIniTheDefaultStringOpensDocsMdbHere) {
    DocumentDatabase database(Engine::Sqlite, DocumentDatabase::Contents::EmptyTables);
    WorkingDirectory cwd(database.dir());
    // Nothing here calls writeOptions(). If the file existed, the test would no longer show the
    // default string at work.
    ASSERT_FALSE(std::filesystem::exists("options.ini"));
    EXPECT_EQ(readConnectionString(), defaultConnectionString());
    TDM dm{pageRows()};
    dm.DataModuleCreate();
    // The last dataset in the opening order; since opening stops at a failure, its being active
    // means the ones before it opened too.
    EXPECT_TRUE(dm.ADOTableVihodMakers.active());
    // The path is given even though no file stands there.
    EXPECT_EQ(optionsFilePath(), (database.dir() / "options.ini").string());
}

// Notepad's "Unicode" options.ini used to be read as no value at all, and the default docs.mdb opened instead.
TEST(DataModuleFiles, AUtf16OptionsIniNamesTheDatabaseItOpens) {
    DocumentDatabase database(Engine::Sqlite, DocumentDatabase::Contents::EmptyTables);
    TempDir elsewhere;
    WorkingDirectory cwd(elsewhere.path());
    // Copied before the executor is added below, so the local docs.mdb has no makers and the named
    // database has one. With the order reversed, both would hold one and the final check could not
    // tell them apart.
    std::filesystem::copy_file(database.dir() / "docs.mdb", "docs.mdb");
    std::string text = "[Options]\r\nConnectionString=" + database.connectionString() + "\r\n";
    // The byte order mark of little-endian UTF-16. Adding a zero byte after each character is a
    // correct encoding for ASCII text only, so the connection string has to be plain ASCII.
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the module reads it. Binary mode keeps the bytes from being changed by line-end translation.
    std::ofstream("options.ini", std::ios::binary) << bytes;
    insertRow(*database.connect(), "makers", "FIO", {Value::text("Named in the ini")});
    TDM dm{pageRows()};
    dm.DataModuleCreate();
    EXPECT_EQ(dm.ADOTableMakers.recordCount(), 1) << "opened the local docs.mdb, not the database named";
}

// Such values used to read as 0: an untyped key crashed the lookups, 'yes' read as not done.
TEST(DataModuleFiles, AValueOrKeyNotOfItsKindIsAnErrorNamingWhere) {
    // The statements spoil an empty database, and the message is compared whole, so a change in
    // its wording has to be made here too.
    struct Case {
        const char* what;
        std::vector<std::string> statements;
        const char* message;
    };
    // SQLite accepts a column without a type and stores text in columns declared otherwise, which
    // makes both cases possible. The second needs document 7 as well, so that assignment 5 belongs
    // to a current record and gets read.
    const Case cases[] = {
        {"an untyped key",
         {"DROP TABLE makers", "CREATE TABLE makers (number, FIO)", "INSERT INTO makers VALUES (1, 'Иванов')"},
         "ADOTableMakers: the key column 'number' of the table makers is of the kind memo; it must be an integer "
         "counter."},
        {"'yes' in a done column",
         {"INSERT INTO vhod (number, tema) VALUES (7, 'Тема')",
          "INSERT INTO VhodMakers (number, id_vhod, id_makers, IsDo) VALUES (5, 7, 1, 'yes')"},
         "ADOTableVhodMakers: the column IsDo of the table VhodMakers holds 'yes' in the row whose number is 5, "
         "which is no Boolean value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentDatabase database(Engine::Sqlite, DocumentDatabase::Contents::EmptyTables);
        auto connection = database.connect();
        for (const std::string& statement : c.statements)
            connection->execute(statement);
        database.writeOptions();
        WorkingDirectory cwd(database.dir());
        // Taken after the preparing statements, so only a write by the failed opening could change
        // it.
        auto before = std::filesystem::last_write_time(database.dir() / "docs.mdb");
        TDM dm{pageRows()};
        EXPECT_EQ(errorMessage([&] { dm.DataModuleCreate(); }), c.message);
        EXPECT_EQ(std::filesystem::last_write_time(database.dir() / "docs.mdb"), before) << "nothing was written";
    }
}

TEST(DataModuleFiles, MissingDatabaseFileFailsTheConnectStep) {
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    std::ofstream("options.ini") << "[Options]\nConnectionString=Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";"
                                    "Data Source=missing.mdb;Mode=Share Deny None\n";
    TDM dm{pageRows()};
    try {
        dm.DataModuleCreate();
        FAIL() << "expected an error";
    } catch (const DatabaseError& e) {
        // The options name a relative file, while the message has to give the full path in the
        // working directory.
        EXPECT_THAT(e.what(), HasSubstr((dir.path() / "missing.mdb").string()));
    }
    EXPECT_FALSE(dm.ADOConnection1.connected());
    EXPECT_THAT(activeDatasets(dm), ::testing::IsEmpty());
    // SQLite's plain open call creates a file that is missing, so its absence has to be checked
    // and not assumed.
    EXPECT_FALSE(std::filesystem::exists("missing.mdb")) << "the program never creates the database";
    EXPECT_EQ(std::filesystem::file_size("options.ini") > 0, true);
}

} // namespace
} // namespace docreg::test
