// A reference list's entry that documents still use is not deleted, on any engine and whatever another seat did
// since this one read the list; an unused one is.
#include "store/EntryInUse.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/StoreFixture.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;

using ReferenceListTest = StoreTest;

TEST_P(ReferenceListTest, AnEntryInUseStaysAndTheRefusalSaysHowManyDocumentsUseIt) {
    // An executor given twice to one document counts once.
    insertRow(*other, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
              {Value::integer(kMixed), Value::integer(1), Value::text("2026-03-10"), Value::integer(0)});
    openModule();
    struct Case {
        Dataset* list;
        const char* table;
        int64_t entry;
        const char* documents; ///< as the refusal says it
    };
    const Case cases[] = {
        {&dm.ADOTableNosit, "nosit", 2, "в 2 документах"},      // a medium: both registers
        {&dm.ADOTableTypeDoc, "type_doc", 1, "в 2 документах"}, // a document type
        {&dm.ADOTableSource, "source", 1, "в 2 документах"},    // a sender
        {&dm.ADOTablePlace, "place", 1, "в 4 документах"},      // a place of originals
        {&dm.ADOTableMakers, "makers", 1, "в 2 документах"},    // an executor, through the assignments
        {&dm.ADOTableMakers, "makers", 2, "в 4 документах"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.entry));
        ASSERT_TRUE(c.list->locate("number", std::to_string(c.entry)));
        const int shown = c.list->recordCount();
        std::string refusal = errorMessage([&] { c.list->deleteRecord(); });
        EXPECT_THAT(refusal, HasSubstr(c.documents));
        EXPECT_EQ(c.list->recordCount(), shown);
        EXPECT_EQ(c.list->fieldByName("number").asInteger(), c.entry) << "still current";
        EXPECT_EQ(integerOf(*other, "SELECT COUNT(*) FROM " + std::string(c.table) +
                                        " WHERE number = " + std::to_string(c.entry)),
                  1);
    }
    ASSERT_TRUE(dm.ADOTableSource.locate("number", "1"));
    EXPECT_EQ(errorMessage([&] { dm.ADOTableSource.deleteRecord(); }),
              "Запись «ООО «Вектор»» нельзя удалить: она указана в 2 документах. Сначала выберите в этих документах "
              "другое значение или удалите их.");
}

TEST_P(ReferenceListTest, AUseAnotherSeatAddedAfterTheListWasReadStillStopsTheDelete) {
    int64_t sender = insertRow(*other, "source", "name", {Value::text("ЗАО «Новый»")});
    openModule();
    Dataset& senders = dm.ADOTableSource;
    ASSERT_TRUE(senders.locate("number", std::to_string(sender)));
    // This seat's registers do not show it yet; the database does.
    int64_t document = insertRow(*other, "vihod", "tema, id_source", {Value::text("Чужой"), Value::integer(sender)});
    EXPECT_THAT(errorMessage([&] { senders.deleteRecord(); }),
                HasSubstr("«ЗАО «Новый»» нельзя удалить: она указана в 1 документе"));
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

TEST(EntryInUseMessage, CountsDocumentsInRussian) {
    struct Case {
        int64_t documents;
        const char* said;
    };
    for (Case c : {Case{1, "в 1 документе."}, Case{2, "в 2 документах."}, Case{5, "в 5 документах."},
                   Case{11, "в 11 документах."}, Case{21, "в 21 документе."}, Case{111, "в 111 документах."}})
        EXPECT_THAT(entryInUseMessage("Факс", c.documents), HasSubstr(c.said)) << c.documents;
}

INSTANTIATE_TEST_SUITE_P(Engines, ReferenceListTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
