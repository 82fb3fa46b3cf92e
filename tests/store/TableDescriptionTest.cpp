// One description per table drives both the DDL each engine makes and the data module's fields: the same columns
// with the same kinds and sizes, the lookups into the datasets of the tables described, the captions messages use;
// a column added to the description alone is made, saved, read back and named.
#include "db/DatabaseError.h"
#include "store/SchemaDdl.h"
#include "store/TableDataset.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/StoreFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

using TableDescriptionTest = StoreTest;

/// The dataset's fields that are columns of its table, as the engine describes a column.
std::vector<std::string> dataFields(const Dataset& dataset) {
    // Lookup fields are left out, since they show another table's value and have no column here. A
    // size is carried over for text only and set to 0 for other kinds, so that a size on, say, an
    // integer field cannot cause a false difference.
    std::vector<ColumnInfo> fields;
    for (int i = 0; i < dataset.fieldCount(); ++i)
        if (const FieldDef& def = dataset.fieldDef(i); !def.isLookup)
            fields.push_back({def.name, def.kind, def.kind == FieldKind::Text ? def.size : 0});
    return describeColumns(fields);
}

TEST_P(TableDescriptionTest, EveryColumnTheEngineMadeIsAFieldOfItsDatasetButThoseTheDatabaseKeeps) {
    openModule();
    std::vector<std::string> keptByDatabase;
    // The columns are read over the second connection and compared with the fields the data module
    // built, after the columns the database keeps for itself are set aside.
    for (Dataset* dataset : dm.tableDatasets()) {
        SCOPED_TRACE(dataset->name());
        std::vector<ColumnInfo> stored = other->tableColumns(dataset->tableName());
        std::erase_if(stored, [&](ColumnInfo& column) {
            // PostgreSQL reports isdo where the description says IsDo. The schema's spelling is
            // restored first, because both the search in the description and the comparison with
            // the fields use it.
            column.name = schemaSpelling(dataset->tableName(), column.name);
            bool kept =
                columnOfSchema(tableOfSchema(dataset->tableName()), column.name).use == ColumnUse::KeptByDatabase;
            if (kept)
                keptByDatabase.push_back(dataset->tableName() + "." + column.name);
            return kept;
        });
        // The lists must agree in order as well as in content, so a field described at another
        // position than its column fails here.
        EXPECT_EQ(dataFields(*dataset), describeColumns(stored));
    }
    // Naming the exceptions one by one stops a column from escaping the comparison unnoticed:
    // marking another one as KeptByDatabase fails here until it is added to this list.
    EXPECT_THAT(keptByDatabase, ElementsAre("VhodMakers.date_done", "VihodMakers.date_done"));
}

TEST_P(TableDescriptionTest, LookupsReadTheDatasetsOfTheirTablesAndAreNamedAsTheirKeys) {
    openModule();
    std::vector<std::string> lookups;
    for (Dataset* dataset : dm.tableDatasets()) {
        for (int i = 0; i < dataset->fieldCount(); ++i) {
            const FieldDef& def = dataset->fieldDef(i);
            if (!def.isLookup)
                continue;
            const Dataset& read = *def.lookup.dataset;
            // These are assertions and not expectations because the key found next is dereferenced
            // for its label.
            ASSERT_TRUE(read.findField(def.lookup.resultField)) << def.name;
            std::optional<int> key = dataset->findField(def.lookup.keyField);
            ASSERT_TRUE(key) << def.name;
            // The user picks a name but the key is what gets stored, so a message about either
            // must use the same caption.
            EXPECT_EQ(dataset->fieldLabel(i), dataset->fieldLabel(*key)) << def.name;
            EXPECT_NE(dataset->fieldLabel(i), def.name) << "a lookup the user sees has a caption";
            // Builds one line per lookup, such as "vhod.Place = place.name by id_palce": the
            // field, the table and column it shows, and the key column that selects the row.
            lookups.push_back(dataset->tableName() + "." + def.name + " = " + read.tableName() + "." +
                              def.lookup.resultField + " by " + def.lookup.keyField);
        }
    }
    // The order of the lookups does not matter, but the set must be exact, so a lookup added to or
    // dropped from the description has to be changed here too.
    EXPECT_THAT(
        lookups,
        UnorderedElementsAre(
            "vhod.TypeNosit = nosit.name by id_type_1", "vhod.TypeDocum = type_doc.name by id_type",
            "vhod.Source = source.name by id_source", "vhod.Place = place.name by id_palce",
            "vihod.TypeNosit = nosit.name by id_type_1", "vihod.TypeDocum = type_doc.name by id_type",
            "vihod.Source = source.name by id_source", "vihod.Place = place.name by id_palce",
            "vhod.AccessMark = access_mark.name by id_access", "vhod.CaseIndex = nomenclature.case_index by id_case",
            "vhod.ControllerFIO = makers.FIO by id_controller", "vihod.AccessMark = access_mark.name by id_access",
            "vihod.CaseIndex = nomenclature.case_index by id_case", "vihod.ControllerFIO = makers.FIO by id_controller",
            "vihod.Number2_isx = vhod.number by id_vhod", "VhodMakers.MakersFIO = makers.FIO by id_makers",
            "VihodMakers.MakersFIO = makers.FIO by id_makers"));
}

INSTANTIATE_TEST_SUITE_P(Engines, TableDescriptionTest, ::testing::ValuesIn(testEngines()), engineTestName);

/// The document schema with two columns more in the incoming register, as a newcomer would add them: a text and an
/// executor's key, shown by name through a lookup.
TableDef& incomingRegister(std::vector<TableDef>& tables) {
    // The list must contain vhod, as the result of the search is dereferenced directly. The
    // reference points into the caller's vector, so it holds only as long as that vector is
    // neither destroyed nor reallocated.
    return *std::find_if(tables.begin(), tables.end(), [](const TableDef& table) { return table.name == "vhod"; });
}

std::vector<TableDef> schemaWithClerk() {
    // A copy, so the two extra columns stay out of the schema that other tests use.
    std::vector<TableDef> tables = documentSchema();
    TableDef& vhod = incomingRegister(tables);
    auto doneMark = std::find_if(vhod.columns.begin(), vhod.columns.end(),
                                 [](const ColumnDef& column) { return column.name == "IsDo"; });
    // Inserting before IsDo puts the new columns in the middle of the table, which also tests that
    // nothing relies on additions coming last. The insertion invalidates doneMark, so it must not
    // be used afterwards.
    vhod.columns.insert(doneMark,
                        {{.name = "registered_by", .kind = FieldKind::Text, .size = 30, .caption = "Зарегистрировал"},
                         {.name = "id_clerk", .kind = FieldKind::Integer, .caption = "Регистратор"}});
    // No caption is given: the lookup is expected to take the one of its key, id_clerk. The after
    // entry sets its place among the dataset's fields only, since a lookup makes no column in the
    // table.
    vhod.lookups.push_back({.name = "ClerkFIO",
                            .size = 20,
                            .keyColumn = "id_clerk",
                            .table = "makers",
                            .resultColumn = "FIO",
                            .after = "id_clerk"});
    return tables;
}

class AddedColumnTest : public ::testing::TestWithParam<Engine> {};

TEST_P(AddedColumnTest, AColumnAddedToTheDescriptionIsMadeSavedReadBackAndNamed) {
    TestDatabase database(GetParam());
    auto connection = database.connect();
    std::vector<TableDef> tables = schemaWithClerk();
    // The tables are made from the altered description, and everything below works from that same
    // list, so no other place has to know the new columns.
    createSchema(*connection, tables);
    const TableDef& vhod = incomingRegister(tables);
    EXPECT_EQ(storedColumns(*connection, vhod), schemaColumns(vhod));
    EXPECT_THAT(storedColumns(*connection, vhod),
                ::testing::IsSupersetOf({"registered_by text(30)", "id_clerk integer"}));
    // Added before the makers dataset is opened, so that the lookup can find the name among its
    // rows.
    int64_t clerk = insertRow(*connection, "makers", "FIO", {Value::text("Петрова")});

    std::map<std::string, std::unique_ptr<Dataset>, std::less<>> datasets;
    // The order in which the datasets are opened: vhod comes last, after the tables its lookups
    // read.
    const char* opening[] = {"nosit", "type_doc", "source", "place", "makers", "access_mark", "nomenclature", "vhod"};
    for (const char* table : opening) {
        datasets[table] = std::make_unique<Dataset>(table);
        datasets[table]->setTableName(table);
        datasets[table]->setConnection(connection.get());
    }
    // Throws for a table without a dataset, so all datasets must be created before the first one
    // is described. That is why creating, describing and opening are three separate loops.
    auto datasetOf = [&](std::string_view table) -> Dataset& { return *datasets.at(std::string(table)); };
    // The description has more tables than this test opens; those without a dataset, such as
    // vihod, are passed over.
    for (const TableDef& table : tables)
        if (datasets.contains(table.name))
            describeDataset(*datasets[table.name], table, datasetOf);
    for (const char* table : opening)
        datasets[table]->open();

    Dataset& documents = *datasets["vhod"];
    std::vector<std::string> names;
    for (int i = 0; i < documents.fieldCount(); ++i)
        names.push_back(documents.fieldDef(i).name);
    // on_vihod is the column just ahead of the inserted ones. The five fields from there show the
    // new columns in table order, the lookup right behind its key, and IsDo after them.
    auto related = std::find(names.begin(), names.end(), "on_vihod");
    ASSERT_LE(related + 5, names.end());
    EXPECT_THAT(std::vector(related, related + 5),
                ElementsAre("on_vihod", "registered_by", "id_clerk", "ClerkFIO", "IsDo"));
    EXPECT_EQ(documents.fieldLabel(documents.fieldByName("registered_by").index()), "Зарегистрировал");
    // This caption was given to id_clerk alone, so the lookup must have taken it from its key.
    EXPECT_EQ(documents.fieldLabel(documents.fieldByName("ClerkFIO").index()), "Регистратор");

    documents.insert();
    documents.fieldByName("tema").setString("Заявление");
    documents.fieldByName("registered_by").setString("Иванова");
    // Only the name is set, never id_clerk. The dataset has to find the executor by that name and
    // store the key, which the query on id_clerk below compares with the number of the inserted
    // row.
    documents.fieldByName("ClerkFIO").setString("Петрова");
    documents.post();
    EXPECT_THAT(firstColumn(*connection, "SELECT registered_by FROM vhod"), ElementsAre("Иванова"));
    EXPECT_THAT(firstColumn(*connection, "SELECT id_clerk FROM vhod"), ElementsAre(std::to_string(clerk)));

    // Opening again reads the row from the database, so the values checked next are not left over
    // from the edit.
    documents.close();
    documents.open();
    ASSERT_EQ(documents.recordCount(), 1);
    EXPECT_EQ(documents.fieldByName("ClerkFIO").asString(), "Петрова");
    EXPECT_EQ(documents.fieldByName("registered_by").asString(), "Иванова");
}

INSTANTIATE_TEST_SUITE_P(Engines, AddedColumnTest, ::testing::ValuesIn(testEngines()), engineTestName);

TEST(TableDescription, ANameTheTableHasNotIsAnErrorNamingIt) {
    // Stands in wherever a lookup asks for a dataset; it has no connection and is never opened.
    // The lambdas below hold it by reference, so it must outlive them.
    Dataset unused("unused");
    /// The fields of the incoming register with one lookup, by `keyColumn` and after `after`.
    auto fieldsWithLookup = [&unused](std::string keyColumn, std::string after) {
        // Works on a copy whose own lookups are replaced by the single odd one, so an error can
        // come from no other lookup.
        TableDef table = tableOfSchema("vhod");
        table.lookups = {{.name = "Odd",
                          .keyColumn = std::move(keyColumn),
                          .table = "nosit",
                          .resultColumn = "name",
                          .after = std::move(after)}};
        // The table is captured by value because it is local to the outer lambda and gone by the
        // time the case runs.
        return [table, &unused] { tableFields(table, [&unused](std::string_view) -> Dataset& { return unused; }); };
    };
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* named;
    };
    // Each case has a single wrong name. The first lookup has a real key and a wrong position, the
    // second a wrong key and a real position, so the name in the message shows which check raised
    // it.
    const Case cases[] = {
        {"a lookup after no column", fieldsWithLookup("id_type_1", "id_nowhere"), "id_nowhere"},
        {"a lookup by no column", fieldsWithLookup("id_nothing", "descr"), "id_nothing"},
        {"the caption of no field", [] { fieldCaption("vhod", "id_no_field"); }, "id_no_field"},
        {"the caption in no table", [] { reportCaption("no_table", "number"); }, "no_table"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(errorMessage(c.run), HasSubstr(c.named)) << c.what;
}

} // namespace
} // namespace docreg::test
