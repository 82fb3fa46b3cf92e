// A reference list's entry that documents still use is not deleted, on any engine and whatever another seat did
// since this one read the list; an unused one is.
#include "tests/common/ErrorMessage.h"
#include "tests/common/StoreFixture.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using ReferenceListTest = StoreTest;

TEST_P(ReferenceListTest, AnEntryInUseStaysAndTheRefusalSaysHowManyDocumentsUseIt) {
    // An executor given twice to one document counts once.
    insertRow(*other, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
              {Value::integer(kMixed), Value::integer(1), Value::text("2026-03-10"), Value::integer(0)});
    // The card's lists, and an executor as a controller: each used by a document of each register.
    int64_t mark = insertRow(*other, "access_mark", "name", {Value::text("Для служебного пользования")});
    int64_t dossier =
        insertRow(*other, "nomenclature", "case_index, title", {Value::text("01-12"), Value::text("Переписка")});
    for (const char* table : {"vhod", "vihod"})
        other->execute("UPDATE " + std::string(table) +
                           " SET id_access = ?, id_case = ?, id_controller = 3 WHERE number = ?",
                       {Value::integer(mark), Value::integer(dossier), Value::integer(kDone)});
    openModule();
    struct Case {
        Dataset* list;
        const char* table;
        int64_t entry;
        int64_t documents; ///< using the entry
    };
    const Case cases[] = {
        {&dm.ADOTableNosit, "nosit", 2, 2},      // a medium: both registers
        {&dm.ADOTableTypeDoc, "type_doc", 1, 2}, // a document type
        {&dm.ADOTableSource, "source", 1, 2},    // a sender
        {&dm.ADOTablePlace, "place", 1, 4},      // a place of originals
        {&dm.ADOTableMakers, "makers", 1, 2},    // an executor, through the assignments
        {&dm.ADOTableMakers, "makers", 2, 4},
        {&dm.ADOTableMakers, "makers", 3, 4},             // assigned a document of each register, controller of another
        {&dm.ADOTableAccessMark, "access_mark", mark, 2}, // an access mark
        {&dm.ADOTableNomenclature, "nomenclature", dossier, 2}, // a case of the nomenclature
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.entry));
        ASSERT_TRUE(c.list->locate("number", std::to_string(c.entry)));
        const int shown = c.list->recordCount();
        DatabaseError refusal = thrownError([&] { c.list->deleteRecord(); });
        EXPECT_EQ(refusal.kind(), DatabaseErrorKind::EntryInUse);
        EXPECT_EQ(refusal.documents(), c.documents);
        EXPECT_EQ(c.list->recordCount(), shown);
        EXPECT_EQ(c.list->fieldByName("number").asInteger(), c.entry) << "still current";
        EXPECT_EQ(integerOf(*other, "SELECT COUNT(*) FROM " + std::string(c.table) +
                                        " WHERE number = " + std::to_string(c.entry)),
                  1);
    }
    ASSERT_TRUE(dm.ADOTableSource.locate("number", "1"));
    DatabaseError refusal = thrownError([&] { dm.ADOTableSource.deleteRecord(); });
    EXPECT_EQ(refusal.kind(), DatabaseErrorKind::EntryInUse);
    EXPECT_EQ(refusal.entry(), "ООО «Вектор»");
    EXPECT_EQ(refusal.documents(), 2);
}

TEST_P(ReferenceListTest, AUseAnotherSeatAddedAfterTheListWasReadStillStopsTheDelete) {
    int64_t sender = insertRow(*other, "source", "name", {Value::text("ЗАО «Новый»")});
    openModule();
    Dataset& senders = dm.ADOTableSource;
    ASSERT_TRUE(senders.locate("number", std::to_string(sender)));
    // This seat's registers do not show it yet; the database does.
    int64_t document = insertRow(*other, "vihod", "tema, id_source", {Value::text("Чужой"), Value::integer(sender)});
    DatabaseError refusal = thrownError([&] { senders.deleteRecord(); });
    EXPECT_EQ(refusal.kind(), DatabaseErrorKind::EntryInUse);
    EXPECT_EQ(refusal.entry(), "ЗАО «Новый»");
    EXPECT_EQ(refusal.documents(), 1);
    EXPECT_EQ(integerOf(*other, "SELECT COUNT(*) FROM source WHERE number = " + std::to_string(sender)), 1);

    // Once no document uses it, it goes.
    other->execute("DELETE FROM vihod WHERE number = ?", {Value::integer(document)});
    senders.deleteRecord();
    EXPECT_EQ(integerOf(*other, "SELECT COUNT(*) FROM source WHERE number = " + std::to_string(sender)), 0);
    EXPECT_FALSE(senders.locate("number", std::to_string(sender)));
}

TEST_P(ReferenceListTest, AnUnusedEntryOrOneAnotherSeatDeletedGoesWithoutAWord) {
    int64_t unused = insertRow(*other, "nosit", "name", {Value::text("Курьер")});
    int64_t gone = insertRow(*other, "nosit", "name", {Value::text("Флеш-накопитель")});
    openModule();
    Dataset& media = dm.ADOTableNosit;
    const int shown = media.recordCount();
    for (int64_t entry : {unused, gone}) {
        if (entry == gone)
            other->execute("DELETE FROM nosit WHERE number = ?", {Value::integer(gone)});
        ASSERT_TRUE(media.locate("number", std::to_string(entry)));
        EXPECT_NO_THROW(media.deleteRecord());
    }
    EXPECT_EQ(media.recordCount(), shown - 2);
    EXPECT_EQ(integerOf(*other, "SELECT COUNT(*) FROM nosit"), shown - 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReferenceListTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
