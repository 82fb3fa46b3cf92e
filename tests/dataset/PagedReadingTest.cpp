// A register read in parts (its count and first page at the open, the rest later, the fields not held a page at a
// time) against the same register read whole: row for row the same, through this desk's saves, other desks'
// changes, filters, searches and reopens, on every engine.
#include "db/DatabaseError.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/RecordingConnection.h"
#include "tests/common/ShownRows.h"
#include "tests/common/StoreFixture.h"

#include <gmock/gmock.h>

#include <random>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;

constexpr int kAddedDocuments = 300;
constexpr size_t kPageRows = 16;

class PagedReadingTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        other->beginTransaction();
        for (int i = 0; i < kAddedDocuments; ++i)
            insertRow(*other, "vhod", "tema, descr, id_source, IsDo",
                      {Value::text("Документ " + std::to_string(i)), Value::text("Содержание " + std::to_string(i)),
                       Value::integer(1 + i % 3), flagValue(i % 3 == 0 ? std::optional(true) : std::nullopt)});
        other->commit();
        dm.ADOTableVhod.setPageRows(kPageRows);
        openModule();
        recording = std::make_unique<RecordingConnection>(*dm.ADOConnection1.connection());
        dm.ADOTableVhod.setConnection(recording.get());
        recording->clear();
    }

    /// The incoming register as a dataset of the same fields reads it whole, on a connection of its own, now.
    std::vector<std::string> wholeRead(const std::string& filter) {
        Dataset whole("whole");
        whole.setTableName("vhod");
        whole.setKeyField("number");
        std::vector<FieldDef> fields;
        for (int field = 0; field < dm.ADOTableVhod.fieldCount(); ++field)
            fields.push_back(dm.ADOTableVhod.fieldDef(field));
        whole.setFields(std::move(fields));
        auto connection = database->connect();
        whole.setConnection(connection.get());
        whole.setFilterText(filter);
        whole.open();
        EXPECT_FALSE(whole.hasUnreadRows());
        return shownRows(whole);
    }

    void expectSameAsAWholeRead(const std::string& when) {
        SCOPED_TRACE(when);
        Dataset& vhod = dm.ADOTableVhod;
        std::vector<std::string> expected = wholeRead(vhod.filterText());
        EXPECT_EQ(vhod.recordCount(), static_cast<int>(expected.size())) << "counted before the rest is read";
        ASSERT_EQ(shownRows(vhod), expected);
    }

    std::unique_ptr<RecordingConnection> recording; ///< what the incoming register sends
};

TEST_P(PagedReadingTest, AnOpenReadsTheCountAndOnePageAndAnswersAsAWholeReadDoes) {
    Dataset& vhod = dm.ADOTableVhod;
    // The count the database keeps, and a count of the rows where nobody says what it keeps.
    for (RowCountSource* counts :
         {static_cast<RowCountSource*>(dm.ADOConnection1.rowCounts()), static_cast<RowCountSource*>(nullptr)}) {
        const bool kept = counts != nullptr;
        SCOPED_TRACE(kept ? "count kept" : "rows counted");
        vhod.setRowCountSource(counts);
        recording->clear();
        vhod.close();
        vhod.open();
        EXPECT_TRUE(vhod.hasUnreadRows());
        EXPECT_EQ(vhod.recordCount(), kSeededDocuments + kAddedDocuments) << "counted, not read";
        EXPECT_EQ(recording->countContaining("count(*)"), kept ? 0 : 1);
        EXPECT_EQ(recording->countContaining("max(number)"), 1) << "where the rows not read yet end";
        EXPECT_EQ(recording->countContaining("LIMIT"), 1) << "the first page of numbers and done marks";
        EXPECT_EQ(recording->countContaining("BETWEEN"), 1) << "the first page's other fields";
        EXPECT_EQ(recording->countContaining("ORDER BY number") - recording->countContaining("LIMIT") -
                      recording->countContaining("BETWEEN"),
                  0)
            << "no whole read";
        EXPECT_TRUE(vhod.displayRowRead(static_cast<int>(kPageRows) - 1));
        EXPECT_FALSE(vhod.displayRowRead(static_cast<int>(kPageRows)));
    }

    // What needs no row beyond the first page reads nothing more.
    recording->clear();
    EXPECT_EQ(vhod.fieldByName("tema").asString(), "Первый");
    vhod.next();
    ASSERT_TRUE(vhod.locate("number", std::to_string(kDone)));
    EXPECT_EQ(vhod.fieldByName("Source").asString(), "");
    EXPECT_EQ(recording->countContaining("FROM vhod"), 0);
    EXPECT_TRUE(vhod.hasUnreadRows());

    // The last row needs them all.
    vhod.last();
    EXPECT_FALSE(vhod.hasUnreadRows());
    EXPECT_EQ(vhod.fieldByName("tema").asString(), "Документ " + std::to_string(kAddedDocuments - 1));
    expectSameAsAWholeRead("after the last row");
}

TEST_P(PagedReadingTest, EveryWayToTheRowsBeyondTheFirstPageReadsThemFirst) {
    Dataset& vhod = dm.ADOTableVhod;
    // Without the change log every open starts from the first page again.
    vhod.setChangeFeed(nullptr);
    int64_t late = kSeededDocuments + kAddedDocuments - 5;
    struct Way {
        const char* name;
        std::function<void()> take;
    };
    const Way ways[] = {
        {"locate", [&] { ASSERT_TRUE(vhod.locate("number", std::to_string(late))); }},
        {"move to a row", [&] { vhod.moveTo(static_cast<int>(late) - 1); }},
        {"next past the page",
         [&] {
             vhod.moveTo(static_cast<int>(kPageRows) - 1);
             vhod.next();
         }},
        {"a row's value", [&] { EXPECT_NE(valueText(vhod.displayValue(static_cast<int>(late) - 1, 0)), "-"); }},
        {"a bookmark", [&] { EXPECT_FALSE(vhod.bookmarkValid(Bookmark{late + 1000})); }},
        {"the filter", [&] { vhod.setFilterText("[IsDO] = false"); }},
        {"an insert, before its save reopens the register",
         [&] {
             vhod.insert();
             vhod.fieldByName("tema").setString("Новый");
             vhod.afterPost = [](Dataset& saved) { EXPECT_FALSE(saved.hasUnreadRows()); };
             vhod.post();
         }},
        {"slices", [&] {
             while (vhod.readMoreRows(7)) {
             }
         }}};
    auto afterPost = vhod.afterPost;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        vhod.setFilterText("");
        vhod.close();
        vhod.open();
        ASSERT_TRUE(vhod.hasUnreadRows());
        way.take();
        vhod.afterPost = afterPost;
        EXPECT_FALSE(vhod.hasUnreadRows());
        expectSameAsAWholeRead(way.name);
    }
}

TEST_P(PagedReadingTest, RowsAnotherDeskAddsShowAtTheReopenAndThoseItRemovesAreNotReadLater) {
    Dataset& vhod = dm.ADOTableVhod;
    vhod.close();
    vhod.open();
    int resets = 0;
    int listener = vhod.addListener([&](Dataset&, DatasetEvent event) { resets += event == DatasetEvent::DataReset; });
    other->execute("DELETE FROM vhod WHERE number IN (?, ?)", {Value::integer(100), Value::integer(200)});
    std::vector<std::string> expected = wholeRead("");
    insertRow(*other, "vhod", "tema", {Value::text("Соседский")});
    // Rows read in slices keep the count until the last slice, which is short.
    while (vhod.readMoreRows(50)) {
        EXPECT_EQ(vhod.displayRowCount(), kSeededDocuments + kAddedDocuments);
        EXPECT_EQ(resets, 0);
    }
    vhod.removeListener(listener);
    EXPECT_EQ(resets, 1) << "the views learn that the rows are fewer";
    EXPECT_EQ(vhod.fieldByName("tema").asString(), "Первый") << "the current row stays";
    EXPECT_EQ(shownRows(vhod), expected) << "the new row waits for the reopen";
    vhod.close();
    vhod.open();
    expectSameAsAWholeRead("reopened");
}

TEST_P(PagedReadingTest, FieldsBeyondTheHeldOnesAreReadAPageAtATimeAndFollowTheRows) {
    Dataset& vhod = dm.ADOTableVhod;
    vhod.readAllRows();
    int tema = vhod.findField("tema").value();
    recording->clear();
    for (int row = 200; row < 200 + static_cast<int>(kPageRows) / 2; ++row)
        vhod.displayValue(row, tema);
    EXPECT_EQ(recording->countContaining("BETWEEN"), 1) << "one page for the rows around row 200";
    for (int row = 200; row < 200 + static_cast<int>(kPageRows) / 2; ++row)
        vhod.displayValue(row, tema);
    EXPECT_EQ(recording->countContaining("BETWEEN"), 1) << "the page is held";

    // A row of this desk saved: the row is read back alone, the rest of its page stays.
    vhod.moveTo(201);
    vhod.edit();
    vhod.fieldByName("tema").setString("Изменён");
    vhod.post();
    recording->clear();
    ASSERT_TRUE(vhod.locate("number", std::to_string(202)));
    EXPECT_EQ(vhod.fieldByName("tema").asString(), "Изменён");
    EXPECT_EQ(valueText(vhod.displayValue(200, tema)), "Документ " + std::to_string(200 - kSeededDocuments));
    EXPECT_LE(recording->countContaining("BETWEEN"), 1);

    // Another desk's row inserted before the page moves every row after it by one: the page is read again.
    other->execute("INSERT INTO vhod (number, tema) VALUES (?, ?)", {Value::integer(-5), Value::text("Раньше всех")});
    vhod.close();
    vhod.open();
    expectSameAsAWholeRead("after a row before all others");
}

TEST_P(PagedReadingTest, AFilterOnAFieldReadByPageHoldsThatFieldForEveryRow) {
    Dataset& vhod = dm.ADOTableVhod;
    vhod.setFilterText("[tema] = 'Документ 17'");
    EXPECT_EQ(vhod.recordCount(), 1);
    expectSameAsAWholeRead("a filter on the subject");
    vhod.setFilterText("[Source] = 'Администрация' and [IsDo] = false");
    expectSameAsAWholeRead("a filter on a lookup");
    vhod.close();
    vhod.open();
    expectSameAsAWholeRead("reopened under the filter");
}

TEST_P(PagedReadingTest, RandomChangesOfBothDesksShowAsAWholeReadShowsThem) {
    Dataset& vhod = dm.ADOTableVhod;
    int tema = vhod.findField("tema").value();
    for (unsigned seed : {7u, 8u}) {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        for (int step = 0; step < 30; ++step) {
            std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            int rows = vhod.recordCount();
            switch (pick(8)) {
            case 0: // this desk saves a subject, and the save reopens the register
                if (rows > 0) {
                    vhod.moveTo(pick(rows));
                    vhod.edit();
                    vhod.fieldByName("tema").setString("Правка " + what);
                    vhod.post();
                }
                break;
            case 1:
                if (rows > 0) {
                    vhod.moveTo(pick(rows));
                    vhod.edit();
                    vhod.fieldByName("IsDo").setBoolean(pick(2) == 0);
                    vhod.post();
                }
                break;
            case 2:
                vhod.insert();
                vhod.fieldByName("tema").setString("Новый " + what);
                vhod.post();
                break;
            case 3:
                if (rows > 1) {
                    vhod.moveTo(pick(rows));
                    vhod.deleteRecord();
                }
                break;
            case 4: // another desk's changes show at the next reopen
                other->execute("UPDATE vhod SET tema = ?, IsDo = ? WHERE number % 37 = ?",
                               {Value::text("Сосед " + what), Value::integer(pick(2)), Value::integer(pick(37))});
                insertRow(*other, "vhod", "tema", {Value::text("Соседский " + what)});
                other->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(1 + pick(rows + 5))});
                vhod.close();
                vhod.open();
                break;
            case 5:
                vhod.setFilterText(vhod.filterText().empty() ? "[IsDO] = false" : "");
                break;
            case 6:
                vhod.readMoreRows(static_cast<size_t>(1 + pick(40)));
                break;
            default: // a search, then a value of a row far from it
                vhod.locate("number", std::to_string(1 + pick(rows + 5)));
                if (rows > 0)
                    vhod.displayValue(pick(rows), tema);
                break;
            }
            expectSameAsAWholeRead(what);
            if (HasFatalFailure())
                return;
        }
    }
}

/// A file keeps any value in any column; the server keeps every value of its column's type.
using PagedFileReadingTest = PagedReadingTest;

TEST_P(PagedFileReadingTest, AValueThatCannotBeReadIsAnErrorNamingItsColumnAndAFixedOneReads) {
    Dataset& vhod = dm.ADOTableVhod;
    vhod.close();
    vhod.open();
    ASSERT_TRUE(vhod.hasUnreadRows());
    other->execute("UPDATE vhod SET IsDo = 'не знаю', id_source = 'нет' WHERE number = ?", {Value::integer(250)});
    // The done mark comes with the rest of the rows; the sender with its page.
    EXPECT_THAT(errorMessage([&] { vhod.readAllRows(); }), HasSubstr("IsDo"));
    EXPECT_TRUE(vhod.hasUnreadRows());
    other->execute("UPDATE vhod SET IsDo = 1 WHERE number = ?", {Value::integer(250)});
    vhod.readAllRows();
    EXPECT_FALSE(vhod.hasUnreadRows());
    EXPECT_THAT(errorMessage([&] { vhod.displayValue(249, vhod.findField("id_source").value()); }),
                HasSubstr("id_source"));
    other->execute("UPDATE vhod SET id_source = 2 WHERE number = ?", {Value::integer(250)});
    vhod.close();
    vhod.open();
    expectSameAsAWholeRead("after the values were mended");
}

INSTANTIATE_TEST_SUITE_P(Engines, PagedReadingTest, ::testing::ValuesIn(testEngines()), engineTestName);
INSTANTIATE_TEST_SUITE_P(Files, PagedFileReadingTest, ::testing::Values(Engine::Sqlite), engineTestName);

} // namespace
} // namespace docreg::test
