// The document schema as each engine makes it: the tables and kinds the program expects, yes/no defaults,
// assignments deleted with their document, the indexes, and a schema made all or nothing.
#include "store/SchemaDdl.h"
#include "db/JetSql.h"
#include "store/Schema.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/TableRows.h"

#include <gmock/gmock.h>

#include <tuple>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each test runs once per engine on a database of its own with one open connection, so a test may
// drop or refill tables without disturbing another.
class SchemaDdlTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
        connection = database->connect();
    }

    // Declared before the connection, so it is destroyed after it: members go in reverse order of
    // declaration.
    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> connection;
};

TEST_P(SchemaDdlTest, TablesHaveTheColumnsKindsAndSizesOfTheSchema) {
    // One side is read back from the engine, the other is worked out from the description; the
    // table's name in the message tells which of them differs.
    for (const TableDef& table : documentSchema())
        EXPECT_EQ(storedColumns(*connection, table), schemaColumns(table)) << table.name;
}

TEST_P(SchemaDdlTest, YesNoColumnsStartFalse) {
    // Only tema is given, so whatever IsDo holds afterwards comes from the column's default. The
    // returned key is used to tie the assignment to this document.
    int64_t document = insertRow(*connection, "vhod", "tema", {Value::text("Документ")});
    insertRow(*connection, "VhodMakers", "id_vhod", {Value::integer(document)});
    for (const char* sql : {"SELECT IsDo FROM vhod", "SELECT IsDo FROM VhodMakers"})
        EXPECT_THAT(firstColumn(*connection, sql), ElementsAre("0")) << sql;
}

TEST_P(SchemaDdlTest, AssignmentTablesAreIndexedByTheirDocument) {
    // SQLite's catalogue keeps a table's name as it was written, while PostgreSQL stores it folded
    // to lower case, hence lower(?). The UNIQUE filter leaves out the index behind a primary key,
    // whose definition reads CREATE UNIQUE INDEX.
    const std::string sql = GetParam() == Engine::Sqlite
                                ? "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?"
                                : "SELECT indexdef FROM pg_indexes WHERE tablename = lower(?) AND indexdef NOT LIKE "
                                  "'%UNIQUE%'";
    // ElementsAre with one matcher demands exactly one index in the result. The closing bracket
    // right after the column name matters too: an index on (id_vhod, date2) would not match.
    EXPECT_THAT(firstColumn(*connection, sql, {Value::text("VhodMakers")}), ElementsAre(HasSubstr("(id_vhod)")));
    EXPECT_THAT(firstColumn(*connection, sql, {Value::text("VihodMakers")}), ElementsAre(HasSubstr("(id_vihod)")));
}

TEST_P(SchemaDdlTest, TheSchemaIsMadeAllOrNothing) {
    connection->execute("DROP TABLE VihodMakers");
    connection->execute("DROP TABLE vihod");
    // vihod would be made, then nosit fails: it exists.
    EXPECT_THAT(errorMessage([&] {
                    // The order of the list counts: an error that names nosit and not vihod shows
                    // that vihod had already been made when the failure came.
                    createSchema(*connection, {schemaTable("vihod"), schemaTable("nosit")}, {}, ChangeLogging::Off);
                }),
                ::testing::AllOf(HasSubstr("nosit"), HasSubstr("already exists")));
    // Asking for the columns of a table that does not exist is an error naming it, so this message
    // shows that vihod was taken back.
    EXPECT_THAT(errorMessage([&] { connection->tableColumns("vihod"); }), HasSubstr("vihod"));

    // A failing fill takes the tables made before it back out as well.
    auto fill = [](Connection& c) { c.execute("INSERT INTO vihod (number) VALUES (1), (1)"); };
    // The fill gives two rows the same number, which breaks the uniqueness of the key. By then the
    // table exists, so this covers a failure later than the one above.
    EXPECT_THROW(createSchema(*connection, {schemaTable("vihod")}, fill, ChangeLogging::Off), DatabaseError);
    EXPECT_THAT(errorMessage([&] { connection->tableColumns("vihod"); }), HasSubstr("vihod"));

    // The same connection and table name now succeed, which shows that the two failures left
    // neither an open transaction nor a half-made table behind. The row count proves that the
    // fill's work is kept along with the table.
    createSchema(
        *connection, {schemaTable("vihod")},
        [](Connection& c) { insertRow(c, "vihod", "tema", {Value::text("Ответ")}); }, ChangeLogging::Off);
    EXPECT_THAT(firstColumn(*connection, "SELECT count(*) FROM vihod"), ElementsAre("1"));
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaDdlTest, ::testing::ValuesIn(testEngines()), engineTestName);

/// On each engine, for each assignment table: deleting a document deletes its assignments with it.
class OwnedAssignmentsTest : public ::testing::TestWithParam<std::tuple<Engine, std::string>> {};

TEST_P(OwnedAssignmentsTest, DeletingADocumentDeletesItsAssignmentsAndCountsAsOneRow) {
    const auto& [engine, assignmentTable] = GetParam();
    // The owner's table and key column are taken from the description, so one test body serves
    // both registers.
    const TableDef& assignments = schemaTable(assignmentTable);
    DocumentDatabase database(engine, DocumentDatabase::Contents::EmptyTables);
    auto connection = database.connect();
    int64_t document = insertRow(*connection, assignments.ownerTable, "tema", {Value::text("Документ")});
    int64_t kept = insertRow(*connection, assignments.ownerTable, "tema", {Value::text("Другой")});
    // Two assignments go to the document to be deleted and one to the document that stays, so a
    // trigger that deleted too much would show as well as one that deleted too little.
    for (int64_t owner : {document, document, kept})
        insertRow(*connection, assignments.name, assignments.ownerColumn, {Value::integer(owner)});

    // Three rows vanish here, one document and its two assignments, yet the count returned must be
    // 1. A caller that takes the result as the number of documents deleted depends on this.
    EXPECT_EQ(
        connection->execute("DELETE FROM " + assignments.ownerTable + " WHERE number = ?", {Value::integer(document)}),
        1)
        << "the trigger's deletions do not count";
    EXPECT_THAT(firstColumn(*connection, "SELECT " + assignments.ownerColumn + " FROM " + assignments.name),
                ElementsAre(std::to_string(kept)));
}

// Combine pairs every engine with both tables, so two engines give 2 × 2 = 4 tests.
INSTANTIATE_TEST_SUITE_P(EnginesAndRegisters, OwnedAssignmentsTest,
                         ::testing::Combine(::testing::ValuesIn(testEngines()),
                                            ::testing::Values("VhodMakers", "VihodMakers")),
                         engineAndTableTestName);

/// What the server makes of the program's unquoted names.
class PostgresSchemaTest : public PostgresOnlyTest {};

// PostgreSQL folds unquoted names to lower case both when a table is made and when a statement
// names it, which is why mixed-case SQL keeps working. A quoted "VhodMakers" would not find the
// table.
TEST_F(PostgresSchemaTest, NamesAreLowerCaseOnTheServerAndStatementsFindThemInAnyCase) {
    DocumentDatabase database(Engine::Postgres, DocumentDatabase::Contents::EmptyTables);
    auto connection = database.connect();
    // As the data module sends it, after the Jet translation of its double-quoted date.
    connection->execute(
        translateJetStatement("Insert into VhodMakers (id_vhod,id_makers,date2) values (12,3,\"2026-12-22\")"));
    // The insert left IsDo out, so this also checks the default through a statement written wholly
    // in capitals.
    EXPECT_THAT(firstColumn(*connection, "SELECT IsDo FROM VHODMAKERS WHERE ID_VHOD = 12"), ElementsAre("0"));
    EXPECT_THAT(firstColumn(*connection, "SELECT date2 FROM vhodmakers WHERE id_vhod = 12"), ElementsAre("2026-12-22"));

    // The list is complete and ordered: a table added to the schema must be added here at its
    // sorted place. An underscore sorts before the letters, so vhod_words comes ahead of
    // vhodmakers.
    EXPECT_THAT(firstColumn(*connection, "SELECT table_name::text FROM information_schema.tables WHERE table_schema = "
                                         "'public' ORDER BY table_name"),
                ElementsAre("access_mark", "change_log", "change_log_state", "doc_file", "doc_file_chunk",
                            "doc_history", "makers", "nomenclature", "nosit", "numbering", "numbering_counter", "place",
                            "register_rows", "schema_version", "source", "type_doc", "vhod", "vhod_words", "vhodmakers",
                            "vihod", "vihod_words", "vihodmakers"));
    EXPECT_THAT(firstColumn(*connection, "SELECT column_name::text FROM information_schema.columns WHERE table_name = "
                                         "'makers' ORDER BY ordinal_position"),
                ElementsAre("number", "fio"));
    // Positions count from 0, so this is the fourth column; it comes back in lower case although
    // the table was asked for in capitals.
    EXPECT_EQ(connection->tableColumns("VIHODMAKERS").at(3).name, "isdo");
}

} // namespace
} // namespace docreg::test
