// The dataset layer through the data module's datasets: moving, fields, lookups, master link, editing and
// saving, other seats' changes, filter, locate and bookmarks.
#include "dataset/LookupChoices.h"
#include "db/DatabaseError.h"
#include "db/Text.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/StoreFixture.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::vector<std::string> fieldNames(Dataset& dataset) {
    std::vector<std::string> names;
    for (int i = 0; i < dataset.fieldCount(); ++i)
        names.push_back(dataset.field(i).name());
    return names;
}

std::vector<int64_t> shownNumbers(Dataset& dataset) {
    std::vector<int64_t> numbers;
    for (int i = 0; i < dataset.displayRowCount(); ++i)
        numbers.push_back(dataset.displayValue(i, dataset.fieldByName("number").index()).asInteger());
    return numbers;
}

std::string stored(Connection& connection, const std::string& sql) {
    auto rows = connection.query(sql);
    if (!rows->next())
        return "(no row)";
    return rows->isNull(0) ? "(null)" : std::string(rows->textAt(0));
}

using DatasetTest = StoreTest;

TEST_P(DatasetTest, FieldsInTheirFixedOrder) {
    openModule();
    EXPECT_THAT(fieldNames(dm.ADOTableVhod),
                ::testing::ElementsAre("number", "date_control", "date_priem", "id_type_1", "id_type", "id_source",
                                       "id_palce", "tema", "descr", "TypeNosit", "TypeDocum", "Source", "Place",
                                       "on_vihod", "IsDo"));
    EXPECT_THAT(fieldNames(dm.ADOTableVihod),
                ::testing::ElementsAre("number", "date_control", "date_priem", "id_type_1", "id_type", "id_source",
                                       "id_palce", "tema", "descr", "TypeNosit", "TypeDocum", "Source", "Place",
                                       "id_vhod", "Number2_isx", "IsDo"));
    EXPECT_THAT(fieldNames(dm.ADOTableVhodMakers),
                ::testing::ElementsAre("number", "id_vhod", "id_makers", "date2", "IsDo", "MakersFIO"));
    EXPECT_THAT(fieldNames(dm.ADOTableVihodMakers),
                ::testing::ElementsAre("number", "id_makers", "date2", "IsDo", "MakersFIO", "id_vihod"));
    ASSERT_EQ(dm.ADOTableMakers.fieldCount(), 2);
    EXPECT_TRUE(equalsIgnoreCase(dm.ADOTableMakers.field(1).name(), "FIO"));
    EXPECT_EQ(dm.ADOTableVhod.fieldByName("ISDO").name(), "IsDo");
    EXPECT_THAT(errorMessage([&] { dm.ADOTableVhod.fieldByName("id_place"); }), HasSubstr("id_place"));
}

TEST_P(DatasetTest, MovingThroughRows) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    EXPECT_EQ(vhod.recordCount(), kSeededDocuments);
    EXPECT_EQ(vhod.currentIndex(), 0) << "an open dataset starts on its first row";
    std::vector<std::string> subjects;
    vhod.first();
    for (int row = 0; row < vhod.recordCount(); ++row, vhod.next())
        subjects.push_back(vhod.fieldByName("tema").asString());
    EXPECT_THAT(subjects, ::testing::ElementsAre("Первый", "Второй", "Третий", "Четвёртый"));
    EXPECT_EQ(vhod.currentIndex(), 3) << "next at the last row stays there";
    vhod.prior();
    EXPECT_EQ(vhod.fieldByName("number").asInteger(), kDone);
    vhod.first();
    vhod.prior();
    EXPECT_EQ(vhod.currentIndex(), 0) << "prior at the first row stays there";
    vhod.last();
    EXPECT_EQ(vhod.fieldByName("number").asInteger(), kUnassigned);

    ASSERT_TRUE(dm.ADOTableVihod.locate("number", std::to_string(kUnassigned)));
    Dataset& empty = dm.ADOTableVihodMakers;
    EXPECT_EQ(empty.recordCount(), 0);
    EXPECT_EQ(empty.currentIndex(), -1);
    EXPECT_EQ(empty.fieldByName("IsDo").asString(), "False");
}

TEST_P(DatasetTest, ClosedAndEmptyDatasetMessages) {
    openModule();
    dm.ADOTableVhod.close();
    EXPECT_EQ(errorMessage([&] { dm.ADOTableVhod.recordCount(); }),
              "ADOTableVhod: Cannot perform this operation on a closed dataset");
    EXPECT_EQ(errorMessage([&] { dm.ADOTableVhod.locate("number", "1"); }),
              "ADOTableVhod: Cannot perform this operation on a closed dataset");
    ASSERT_TRUE(dm.ADOTableVihod.locate("number", std::to_string(kUnassigned)));
    EXPECT_EQ(errorMessage([&] { dm.ADOTableVihodMakers.deleteRecord(); }),
              "ADOTableVihodMakers: Cannot perform this operation on an empty dataset");
}

TEST_P(DatasetTest, TypedValues) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    EXPECT_EQ(vhod.fieldByName("date_priem").asString(), "2026-03-01");
    EXPECT_EQ(vhod.fieldByName("IsDo").asString(), "False");
    vhod.last();
    EXPECT_FALSE(vhod.fieldByName("IsDo").asBoolean()) << "NULL reads as false";
    EXPECT_TRUE(vhod.fieldByName("date_control").isNull());
    EXPECT_EQ(vhod.fieldByName("date_control").asString(), "");

    vhod.edit();
    vhod.fieldByName("date_control").setDateTime({2026, 12, 22, 14, 30, 5});
    vhod.fieldByName("id_palce").setString("1");
    vhod.post();
    vhod.last();
    EXPECT_EQ(vhod.fieldByName("date_control").asString(), "2026-12-22 14:30:05");
    EXPECT_EQ(vhod.fieldByName("Place").asString(), "Архив");

    vhod.edit();
    EXPECT_THAT(errorMessage([&] { vhod.fieldByName("id_type").setString("12a"); }), HasSubstr("id_type"));
    EXPECT_THAT(errorMessage([&] { vhod.fieldByName("date_priem").setString("22.12.2026"); }), HasSubstr("date_priem"));
    EXPECT_THAT(errorMessage([&] { vhod.fieldByName("id_type").setInteger(int64_t{1} << 40); }), HasSubstr("range"));
    vhod.cancel();
}

TEST_P(DatasetTest, LookupsReadThroughAndWriteTheKey) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    EXPECT_EQ(vhod.fieldByName("Source").asString(), "ООО «Вектор»");
    EXPECT_EQ(vhod.fieldByName("TypeNosit").asString(), "Бумага");
    EXPECT_EQ(vhod.fieldByName("TypeDocum").asString(), "Письмо");

    // A sender number that names no sender shows empty, and the row still saves.
    ASSERT_TRUE(vhod.locate("number", "3"));
    EXPECT_EQ(vhod.fieldByName("Source").asString(), "");
    vhod.edit();
    vhod.fieldByName("tema").setString("Третий, исправлен");
    vhod.post();
    EXPECT_EQ(stored(*other, "SELECT tema FROM vhod WHERE number = 3"), "Третий, исправлен");

    // Setting a lookup stores the matching key.
    ASSERT_TRUE(vhod.locate("number", "3"));
    vhod.edit();
    vhod.fieldByName("Source").setString("Администрация");
    EXPECT_EQ(vhod.fieldByName("id_source").asInteger(), 2);
    EXPECT_THAT(errorMessage([&] { vhod.fieldByName("Source").setString("Нет такого"); }), HasSubstr("Source"));
    vhod.post();
    EXPECT_EQ(stored(*other, "SELECT id_source FROM vhod WHERE number = 3"), "2");

    EXPECT_EQ(vhod.lookupKeyField(vhod.fieldByName("Source").index()), vhod.fieldByName("id_source").index());
    EXPECT_EQ(vhod.lookupKeyField(vhod.fieldByName("id_source").index()), std::nullopt) << "a data field";
    LookupChoices choices(vhod, vhod.fieldByName("Source").index());
    ASSERT_EQ(choices.count(), 2);
    EXPECT_EQ(choices.key(1), Value::integer(2));
    EXPECT_EQ(choices.shown(1), Value::text("Администрация"));

    EXPECT_EQ(dm.ADOTableVihod.fieldByName("Number2_isx").asInteger(), 2);
    EXPECT_EQ(dm.ADOTableVhodMakers.fieldByName("MakersFIO").asString(), "Иванов И. П.");
}

TEST_P(DatasetTest, DetailFollowsItsMasterRow) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    Dataset& assignments = dm.ADOTableVhodMakers;
    struct Step {
        const char* number;
        int assignments;
    };
    for (Step step : {Step{"1", 2}, Step{"2", 1}, Step{"3", 1}, Step{"4", 0}, Step{"1", 2}}) {
        ASSERT_TRUE(vhod.locate("number", step.number));
        EXPECT_EQ(assignments.recordCount(), step.assignments) << "document " << step.number;
        for (int row = 0; row < assignments.recordCount(); ++row) {
            assignments.moveTo(row);
            EXPECT_EQ(assignments.fieldByName("id_vhod").asString(), step.number);
        }
    }
    // After the register reopens (every save) the detail follows its first row.
    ASSERT_TRUE(vhod.locate("number", "2"));
    vhod.edit();
    vhod.fieldByName("tema").setString("x");
    vhod.post();
    EXPECT_EQ(vhod.fieldByName("number").asInteger(), 1);
    EXPECT_EQ(assignments.recordCount(), 2);
    // A new document has no assignments yet.
    vhod.insert();
    EXPECT_EQ(assignments.recordCount(), 0);
    vhod.cancel();
    EXPECT_EQ(assignments.recordCount(), 2);
}

TEST_P(DatasetTest, AFailedReloadLeavesTheDetailsRowsWithTheMasterKeyTheyWereReadFor) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    Dataset& assignments = dm.ADOTableVhodMakers;
    ASSERT_EQ(assignments.recordCount(), 2);
    other->execute("DROP TABLE VhodMakers");
    EXPECT_THROW(vhod.next(), DatabaseError) << "the assignments cannot follow the second document";

    EXPECT_EQ(assignments.recordCount(), 2);
    for (int row = 0; row < assignments.recordCount(); ++row) {
        assignments.moveTo(row);
        EXPECT_EQ(assignments.fieldByName("id_vhod").asInteger(), 1);
    }
    assignments.insert();
    EXPECT_EQ(assignments.fieldByName("id_vhod").asInteger(), 1) << "a new row joins the document its rows are of";
    assignments.cancel();
}

TEST_P(DatasetTest, ADetailHoldsItsMasterNotTheDataSourceItWasLinkedThrough) {
    // A data module's data sources may go before its datasets at exit.
    openModule();
    Dataset detail("Detail");
    detail.setConnection(dm.ADOConnection1.connection());
    detail.setTableName("VhodMakers");
    detail.setKeyField("number");
    auto source = std::make_unique<DataSource>("DataSourceDocuments", dm.ADOTableVhod);
    detail.setMasterLink(source.get(), "number", "id_vhod");
    source.reset();

    detail.open();
    EXPECT_EQ(detail.recordCount(), 2);
    dm.ADOTableVhod.next();
    EXPECT_EQ(detail.recordCount(), 1);
    detail.setMasterLink(nullptr, {}, {});
    dm.ADOTableVhod.next();
    EXPECT_EQ(detail.recordCount(), 1) << "unlinked, it keeps its rows";
}

TEST_P(DatasetTest, RegisterReopensAfterEverySave) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    int opened = 0;
    int listener = vhod.addListener([&](Dataset&, DatasetEvent event) { opened += event == DatasetEvent::Opened; });
    vhod.last();
    vhod.edit();
    vhod.fieldByName("descr").setString("Новое содержание");
    vhod.post();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(vhod.state(), DatasetState::Browse);
    EXPECT_EQ(vhod.currentIndex(), 0) << "the first row is current after the reopen";
    EXPECT_EQ(stored(*other, "SELECT descr FROM vhod WHERE number = 4"), "Новое содержание");

    // A new document shows the number the database gave it at once.
    vhod.insert();
    vhod.fieldByName("tema").setString("Новый");
    vhod.post();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(vhod.recordCount(), kSeededDocuments + 1);
    ASSERT_TRUE(vhod.locate("tema", "новый"));
    EXPECT_EQ(vhod.fieldByName("number").asInteger(), kSeededDocuments + 1);
    EXPECT_FALSE(vhod.fieldByName("IsDo").asBoolean());
    EXPECT_EQ(stored(*other, "SELECT count(*) FROM vhod WHERE IsDo IS NULL"), "1") << "only the seeded NULL";

    // Reference lists are not reopened: the new row shows where it was saved, with its number.
    Dataset& makers = dm.ADOTableMakers;
    makers.insert();
    makers.fieldByName("FIO").setString("Сидоров А. Н.");
    makers.post();
    EXPECT_EQ(makers.recordCount(), kSeededExecutors + 1);
    EXPECT_EQ(makers.fieldByName("number").asInteger(), kSeededExecutors + 1);
    // The module outlives this test's counter; it closes its datasets at the end.
    vhod.removeListener(listener);
}

TEST_P(DatasetTest, FieldRulesOnEditing) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    EXPECT_THAT(errorMessage([&] { vhod.fieldByName("tema").setString("x"); }),
                HasSubstr("not in edit or insert mode"));
    vhod.edit();
    EXPECT_THAT(errorMessage([&] { vhod.fieldByName("number").setInteger(5); }), HasSubstr("number"));
    std::string fifty;
    for (int i = 0; i < 50; ++i)
        fifty += "ж"; // two bytes each: the limit counts characters
    vhod.fieldByName("tema").setString(fifty);
    EXPECT_THAT(errorMessage([&] { vhod.fieldByName("tema").setString(fifty + "ж"); }), HasSubstr("at most 50"));
    EXPECT_THAT(errorMessage([&] { vhod.fieldByName("on_vihod").setString(fifty + "!"); }), HasSubstr("on_vihod"));
    EXPECT_EQ(vhod.fieldByName("tema").asString(), fifty) << "a refused value leaves the field as it was";
    vhod.post();
    EXPECT_EQ(stored(*other, "SELECT tema FROM vhod WHERE number = 1"), fifty);
}

TEST_P(DatasetTest, MovingOffAnEditedRowSavesIt) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    int opened = 0;
    int listener = vhod.addListener([&](Dataset&, DatasetEvent event) { opened += event == DatasetEvent::Opened; });
    vhod.edit();
    vhod.next(); // unchanged: cancelled, nothing reopens
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(vhod.currentIndex(), 1);
    vhod.edit();
    vhod.fieldByName("tema").setString("Сохранено");
    vhod.next();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(stored(*other, "SELECT tema FROM vhod WHERE number = 2"), "Сохранено");
    vhod.removeListener(listener);
}

TEST_P(DatasetTest, FinishingAnEditTellsWhetherTheSaveReopenedTheDataset) {
    openModule();
    struct Case {
        const char* name;
        Dataset TDM::*dataset;
        DatasetState start;
        const char* field; ///< set to `value` before finishing; null leaves the row unchanged
        const char* value;
        bool reopened;
        int currentAfter;
    };
    const Case cases[] = {
        {"nothing pending", &TDM::ADOTableVhod, DatasetState::Browse, nullptr, nullptr, false, 1},
        {"unchanged edit cancelled", &TDM::ADOTableVhod, DatasetState::Edit, nullptr, nullptr, false, 1},
        {"unchanged insert dropped", &TDM::ADOTableVhod, DatasetState::Insert, nullptr, nullptr, false, 1},
        {"register row saved and reopened", &TDM::ADOTableVhod, DatasetState::Edit, "tema", "Сохранено", true, 0},
        {"reference row saved in place", &TDM::ADOTableMakers, DatasetState::Edit, "FIO", "Сидоров", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dataset& data = dm.*c.dataset;
        const int rows = data.recordCount();
        data.moveTo(1);
        if (c.start == DatasetState::Edit)
            data.edit();
        else if (c.start == DatasetState::Insert)
            data.insert();
        if (c.field)
            data.fieldByName(c.field).setString(c.value);

        EXPECT_EQ(data.finishEditing(), c.reopened);
        EXPECT_EQ(data.state(), DatasetState::Browse);
        EXPECT_EQ(data.currentIndex(), c.currentAfter);
        EXPECT_EQ(data.recordCount(), rows);
        if (c.field) {
            EXPECT_EQ(stored(*other,
                             "SELECT count(*) FROM " + data.tableName() + " WHERE " + c.field + " = '" + c.value + "'"),
                      "1");
        }
    }
}

TEST_P(DatasetTest, ChangesOfAnotherSeatShowOnlyAfterReopen) {
    openModule();
    other->execute("UPDATE vhod SET tema = 'Чужая правка' WHERE number = 1");
    insertRow(*other, "vhod", "tema", {Value::text("Чужой документ")});
    EXPECT_EQ(dm.ADOTableVhod.fieldByName("tema").asString(), "Первый");
    EXPECT_EQ(dm.ADOTableVhod.recordCount(), kSeededDocuments);
    dm.ADOTableVhod.close();
    dm.ADOTableVhod.open();
    EXPECT_EQ(dm.ADOTableVhod.fieldByName("tema").asString(), "Чужая правка");
    EXPECT_EQ(dm.ADOTableVhod.recordCount(), kSeededDocuments + 1);
}

TEST_P(DatasetTest, SaveNeverOverwritesAnotherSeatsChange) {
    const std::string locateError =
        "Row cannot be located for updating. Some values may have been changed since it was last read.";
    openModule();
    Dataset& vhod = dm.ADOTableVhod;

    // Same column changed meanwhile: refused, the edit stays open, the other value survives.
    other->execute("UPDATE vhod SET tema = 'Чужая правка' WHERE number = 1");
    vhod.edit();
    vhod.fieldByName("tema").setString("Моя правка");
    EXPECT_THAT(errorMessage([&] { vhod.post(); }), AllOf(StartsWith(locateError), HasSubstr("Поле «Тема»")));
    EXPECT_EQ(vhod.state(), DatasetState::Edit);
    EXPECT_EQ(vhod.fieldByName("tema").asString(), "Моя правка");
    EXPECT_EQ(stored(*other, "SELECT tema FROM vhod WHERE number = 1"), "Чужая правка");
    vhod.cancel();

    // Another column changed meanwhile: both changes are kept.
    other->execute("UPDATE vhod SET descr = 'Чужое содержание' WHERE number = 1");
    vhod.edit();
    vhod.fieldByName("on_vihod").setString("Исх. 5");
    vhod.post();
    EXPECT_EQ(stored(*other, "SELECT descr FROM vhod WHERE number = 1"), "Чужое содержание");
    EXPECT_EQ(stored(*other, "SELECT on_vihod FROM vhod WHERE number = 1"), "Исх. 5");

    // Row deleted meanwhile.
    ASSERT_TRUE(vhod.locate("number", "3"));
    other->execute("DELETE FROM vhod WHERE number = 3");
    vhod.edit();
    vhod.fieldByName("tema").setString("Поздно");
    EXPECT_THAT(errorMessage([&] { vhod.post(); }), AllOf(StartsWith(locateError), HasSubstr("удалил")));
    EXPECT_EQ(stored(*other, "SELECT count(*) FROM vhod"), "3");
}

TEST_P(DatasetTest, ARefreshAfterARefusedSaveKeepsWhatWasTypedWhereTheOtherSeatLeftTheField) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    vhod.edit();
    vhod.fieldByName("tema").setString("Моя тема");
    vhod.fieldByName("on_vihod").setString("Исх. 5");
    vhod.fieldByName("id_source").setInteger(2);
    // Meanwhile another seat changes the content, the reference and the sender, the last to what was typed here.
    other->execute("UPDATE vhod SET descr = 'Чужое содержание', on_vihod = 'Исх. 7', id_source = 2 WHERE number = 1");

    std::string refusal = errorMessage([&] { vhod.post(); });
    EXPECT_THAT(refusal, AllOf(HasSubstr("«Обновить»"), HasSubstr("Поле «На исходящее» изменили вы оба")));
    EXPECT_THAT(refusal, ::testing::Not(HasSubstr("«Тема»"))) << "only this seat changed the subject";
    EXPECT_THAT(refusal, ::testing::Not(HasSubstr("«Отправитель»"))) << "both chose the same sender";

    vhod.refresh();
    EXPECT_EQ(vhod.state(), DatasetState::Edit);
    EXPECT_EQ(vhod.fieldByName("number").asInteger(), 1) << "still on the document";
    EXPECT_EQ(vhod.fieldByName("tema").asString(), "Моя тема") << "typed, and only typed here";
    EXPECT_EQ(vhod.fieldByName("descr").asString(), "Чужое содержание") << "the other seat's";
    EXPECT_EQ(vhod.fieldByName("on_vihod").asString(), "Исх. 7") << "changed at both: the other seat's";
    EXPECT_EQ(vhod.fieldByName("id_source").asInteger(), 2);
    vhod.post();
    EXPECT_EQ(stored(*other, "SELECT tema FROM vhod WHERE number = 1"), "Моя тема");
    EXPECT_EQ(stored(*other, "SELECT descr FROM vhod WHERE number = 1"), "Чужое содержание");
    EXPECT_EQ(stored(*other, "SELECT on_vihod FROM vhod WHERE number = 1"), "Исх. 7");

    // A row the other seat deleted has nothing to keep the typing on: the refresh shows the rows as they are.
    ASSERT_TRUE(vhod.locate("number", "3"));
    vhod.edit();
    vhod.fieldByName("tema").setString("Поздно");
    other->execute("DELETE FROM vhod WHERE number = 3");
    EXPECT_THAT(errorMessage([&] { vhod.post(); }), HasSubstr("удалил"));
    vhod.refresh();
    EXPECT_EQ(vhod.state(), DatasetState::Browse);
    EXPECT_FALSE(vhod.locate("number", "3"));
}

TEST_P(DatasetTest, ARefreshWithoutARefusalFinishesThePendingEditAsAMoveDoes) {
    openModule();
    Dataset& places = dm.ADOTablePlace;
    places.edit();
    places.fieldByName("name").setString("Архив, шкаф 2");
    places.refresh();
    EXPECT_EQ(places.state(), DatasetState::Browse);
    EXPECT_EQ(stored(*other, "SELECT name FROM place WHERE number = 1"), "Архив, шкаф 2");
}

TEST_P(DatasetTest, DeletingADocumentDeletesItsAssignments) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    vhod.deleteRecord();
    EXPECT_EQ(vhod.recordCount(), 3);
    EXPECT_EQ(vhod.fieldByName("number").asInteger(), 2) << "the next row becomes current";
    EXPECT_EQ(dm.ADOTableVhodMakers.recordCount(), 1);
    EXPECT_EQ(stored(*other, "SELECT count(*) FROM VhodMakers WHERE id_vhod = 1"), "0");
    EXPECT_EQ(stored(*other, "SELECT count(*) FROM VhodMakers"), "2") << "the other documents keep theirs";

    // Deleting while inserting only drops the new row.
    vhod.insert();
    vhod.deleteRecord();
    EXPECT_EQ(vhod.state(), DatasetState::Browse);
    EXPECT_EQ(stored(*other, "SELECT count(*) FROM vhod"), "3");
}

TEST_P(DatasetTest, NotDoneFilter) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    ASSERT_TRUE(vhod.locate("number", "3"));
    vhod.setFilterText("[IsDO] = false");
    EXPECT_THAT(shownNumbers(vhod), ::testing::ElementsAre(1, 2, 4)) << "NULL counts as not done";
    EXPECT_EQ(vhod.currentIndex(), 0);
    EXPECT_EQ(vhod.recordCount(), 3);
    EXPECT_FALSE(vhod.locate("number", "3")) << "a hidden document is not found";
    EXPECT_EQ(vhod.fieldByName("number").asInteger(), 1);

    // The filter stays applied across the reopen after a save.
    vhod.edit();
    vhod.fieldByName("IsDo").setBoolean(true);
    vhod.post();
    EXPECT_THAT(shownNumbers(vhod), ::testing::ElementsAre(2, 4));

    EXPECT_THAT(errorMessage([&] { vhod.setFilterText("[IsDO] = "); }), HasSubstr("filter"));
    EXPECT_EQ(vhod.filterText(), "[IsDO] = false");
    EXPECT_THAT(shownNumbers(vhod), ::testing::ElementsAre(2, 4));

    vhod.setFilterText("");
    EXPECT_THAT(shownNumbers(vhod), ::testing::ElementsAre(1, 2, 3, 4));

    // On a closed register the text waits for the next open.
    vhod.close();
    vhod.setFilterText("[IsDO] = true");
    vhod.open();
    EXPECT_THAT(shownNumbers(vhod), ::testing::ElementsAre(1, 3));
}

TEST_P(DatasetTest, SettingTheFilterFinishesAPendingEdit) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    vhod.last();
    vhod.edit();
    vhod.fieldByName("tema").setString("Дописано");
    vhod.setFilterText("[IsDO] = false");
    EXPECT_EQ(vhod.state(), DatasetState::Browse);
    EXPECT_EQ(stored(*other, "SELECT tema FROM vhod WHERE number = 4"), "Дописано");
    EXPECT_THAT(shownNumbers(vhod), ::testing::ElementsAre(1, 2, 4));
}

TEST_P(DatasetTest, Locate) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    struct Case {
        const char* field;
        const char* text;
        std::optional<int64_t> found;
    };
    const Case cases[] = {
        {"number", "3", 3},
        {"number", "", std::nullopt},
        {"number", "abc", std::nullopt},
        {"number", "7", std::nullopt},
        {"number", " 2", std::nullopt},
        {"number", "2.0", std::nullopt},
        {"tema", "ВТОРОЙ", 2},
        {"tema", "Втор", std::nullopt},
        {"tema", "четвёртый", 4},
        {"Source", "администрация", 2},
        {"date_priem", "2026-03-02", 2},
    };
    for (const Case& c : cases) {
        vhod.first();
        bool found = vhod.locate(c.field, c.text);
        EXPECT_EQ(found, c.found.has_value()) << c.field << " " << c.text;
        EXPECT_EQ(vhod.fieldByName("number").asInteger(), c.found.value_or(1)) << c.field << " " << c.text;
    }
    vhod.first();
    EXPECT_TRUE(vhod.locate("tema", "Втор", LocateOptions{true, true}));
    EXPECT_EQ(vhod.fieldByName("number").asInteger(), 2);
}

TEST_P(DatasetTest, BookmarksSurviveAReopenWhileTheRowIsShown) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    ASSERT_TRUE(vhod.locate("number", std::to_string(kDone)));
    Bookmark mark = vhod.bookmark();
    vhod.close();
    EXPECT_FALSE(vhod.bookmarkValid(mark));
    vhod.open();
    ASSERT_TRUE(vhod.bookmarkValid(mark));
    vhod.gotoBookmark(mark);
    EXPECT_EQ(vhod.fieldByName("number").asInteger(), kDone);
    EXPECT_EQ(dm.ADOTableVhodMakers.recordCount(), 1);

    vhod.setFilterText("[IsDO] = false");
    EXPECT_FALSE(vhod.bookmarkValid(mark));
    EXPECT_THROW(vhod.gotoBookmark(mark), DatabaseError);
    EXPECT_EQ(vhod.fieldByName("number").asInteger(), 1);
    vhod.setFilterText("");

    ASSERT_TRUE(vhod.locate("number", std::to_string(kDone)));
    vhod.deleteRecord();
    EXPECT_FALSE(vhod.bookmarkValid(mark));
    EXPECT_FALSE(vhod.bookmarkValid(Bookmark{}));
}

TEST_P(DatasetTest, EventsForControls) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    std::vector<DatasetEvent> events;
    int id = vhod.addListener([&](Dataset&, DatasetEvent event) { events.push_back(event); });
    vhod.next();
    vhod.edit();
    vhod.fieldByName("tema").setString("x");
    vhod.cancel();
    vhod.removeListener(id);
    vhod.next();
    EXPECT_THAT(events,
                ::testing::ElementsAre(DatasetEvent::Scrolled, DatasetEvent::StateChanged, DatasetEvent::RowChanged,
                                       DatasetEvent::StateChanged, DatasetEvent::RowChanged));
    EXPECT_EQ(vhod.fieldByName("tema").asString(), "Третий");
}

TEST_P(DatasetTest, DisplayRowsIncludeTheRowBeingInserted) {
    openModule();
    Dataset& vhod = dm.ADOTableVhod;
    vhod.next();
    vhod.insert();
    vhod.fieldByName("tema").setString("Вставка");
    int tema = vhod.fieldByName("tema").index();
    ASSERT_EQ(vhod.displayRowCount(), kSeededDocuments + 1);
    EXPECT_EQ(vhod.displayCurrentRow(), 1);
    EXPECT_EQ(vhod.displayValue(0, tema), Value::text("Первый"));
    EXPECT_EQ(vhod.displayValue(1, tema), Value::text("Вставка"));
    EXPECT_EQ(vhod.displayValue(2, tema), Value::text("Второй"));
    EXPECT_EQ(vhod.displayValue(4, tema), Value::text("Четвёртый"));
    vhod.cancel();
    EXPECT_EQ(vhod.displayRowCount(), kSeededDocuments);
    EXPECT_EQ(stored(*other, "SELECT count(*) FROM vhod"), "4");
}

INSTANTIATE_TEST_SUITE_P(Engines, DatasetTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
