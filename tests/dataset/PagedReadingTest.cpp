// A register read in parts (its count and first page at the open, the rest later, the fields not held a page at a
// time) against the same register read whole: row for row the same, through this desk's saves, other desks'
// changes, filters, searches and reopens, on every engine.
#include "db/DatabaseError.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/RecordingConnection.h"
#include "tests/common/ShownRows.h"
#include "tests/dataset/LetterFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <random>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;

constexpr int kAddedLetters = 300;
constexpr size_t kPageRows = 16;

class PagedReadingTest : public LetterTest {
protected:
    void SetUp() override {
        LetterTest::SetUp();
        other->beginTransaction();
        for (int i = 0; i < kAddedLetters; ++i)
            insertRow(*other, "letter", "title, body, sender, done",
                      {Value::text("Документ " + std::to_string(i)), Value::text("Содержание " + std::to_string(i)),
                       Value::integer(1 + i % 3), i % 3 == 0 ? Value::integer(1) : Value()});
        other->commit();
        data.letters.setPageRows(kPageRows);
        openAll();
        recording = std::make_unique<RecordingConnection>(*desk);
        data.letters.setConnection(recording.get());
        recording->clear();
    }

    /// The register as a dataset of the same fields reads it whole, on a connection of its own, now.
    std::vector<std::string> wholeRead(const std::string& filter) {
        Dataset whole("whole");
        whole.setTableName("letter");
        whole.setKeyField("number");
        std::vector<FieldDef> fields;
        for (int field = 0; field < data.letters.fieldCount(); ++field)
            fields.push_back(data.letters.fieldDef(field));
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
        Dataset& letters = data.letters;
        std::vector<std::string> expected = wholeRead(letters.filterText());
        EXPECT_EQ(letters.recordCount(), static_cast<int>(expected.size())) << "counted before the rest is read";
        ASSERT_EQ(shownRows(letters), expected);
    }

    std::unique_ptr<RecordingConnection> recording; ///< what the register sends
};

TEST_P(PagedReadingTest, AnOpenReadsTheCountAndOnePageAndAnswersAsAWholeReadDoes) {
    Dataset& letters = data.letters;
    // The count the database keeps, and a count of the rows where nobody says what it keeps.
    for (RowCountSource* counts :
         {static_cast<RowCountSource*>(rowCounts.get()), static_cast<RowCountSource*>(nullptr)}) {
        const bool kept = counts != nullptr;
        SCOPED_TRACE(kept ? "count kept" : "rows counted");
        letters.setRowCountSource(counts);
        recording->clear();
        letters.close();
        letters.open();
        EXPECT_TRUE(letters.hasUnreadRows());
        EXPECT_EQ(letters.recordCount(), kLetters + kAddedLetters) << "counted, not read";
        EXPECT_EQ(recording->countContaining("count(*)"), kept ? 0 : 1);
        EXPECT_EQ(recording->countContaining("max(number)"), 1) << "where the rows not read yet end";
        EXPECT_EQ(recording->countContaining("LIMIT"), 1) << "the first page of numbers and done marks";
        EXPECT_EQ(recording->countContaining("BETWEEN"), 1) << "the first page's other fields";
        EXPECT_EQ(recording->countContaining("ORDER BY number") - recording->countContaining("LIMIT") -
                      recording->countContaining("BETWEEN"),
                  0)
            << "no whole read";
        EXPECT_TRUE(letters.displayRowRead(static_cast<int>(kPageRows) - 1));
        EXPECT_FALSE(letters.displayRowRead(static_cast<int>(kPageRows)));
    }

    // What needs no row beyond the first page reads nothing more.
    recording->clear();
    EXPECT_EQ(letters.fieldByName("title").asString(), "Первый");
    letters.next();
    ASSERT_TRUE(letters.locate("number", std::to_string(kDoneLetter)));
    EXPECT_EQ(letters.fieldByName("SenderName").asString(), "");
    EXPECT_EQ(recording->countContaining("FROM letter"), 0);
    EXPECT_TRUE(letters.hasUnreadRows());

    // The last row is read with the last page, the rows before it left for later.
    letters.last();
    EXPECT_TRUE(letters.hasUnreadRows());
    EXPECT_EQ(letters.currentIndex(), kLetters + kAddedLetters - 1);
    EXPECT_EQ(letters.fieldByName("title").asString(), "Документ " + std::to_string(kAddedLetters - 1));
    expectSameAsAWholeRead("after the last row");
}

TEST_P(PagedReadingTest, EveryWayToTheRowsBeyondTheFirstPageReadsThemFirst) {
    Dataset& letters = data.letters;
    // Without the change log every open starts from the first page again.
    letters.setChangeFeed(nullptr);
    int64_t late = kLetters + kAddedLetters - 5;
    struct Way {
        const char* name;
        std::function<void()> take;
    };
    const Way ways[] = {
        {"locate", [&] { ASSERT_TRUE(letters.locate("number", std::to_string(late))); }},
        {"move to a row", [&] { letters.moveTo((kLetters + kAddedLetters) / 2); }},
        {"next past the page",
         [&] {
             letters.moveTo(static_cast<int>(kPageRows) - 1);
             letters.next();
         }},
        {"a row's value", [&] { EXPECT_NE(valueText(letters.displayValue(static_cast<int>(late) - 1, 0)), "-"); }},
        {"a bookmark", [&] { EXPECT_FALSE(letters.bookmarkValid(Bookmark{late + 1000})); }},
        {"the filter", [&] { letters.setFilterText("[DONE] = false"); }},
        {"the row before the last page",
         [&] {
             letters.last();
             for (size_t row = 0; row < kPageRows; ++row)
                 letters.prior();
         }},
        {"slices", [&] {
             while (letters.readMoreRows(7)) {
             }
         }}};
    auto afterPost = letters.afterPost;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        letters.setFilterText("");
        letters.close();
        letters.open();
        ASSERT_TRUE(letters.hasUnreadRows());
        way.take();
        letters.afterPost = afterPost;
        EXPECT_FALSE(letters.hasUnreadRows());
        expectSameAsAWholeRead(way.name);
    }
}

TEST_P(PagedReadingTest, TheLastRowAndANewRowReadOnlyAPageAndTheRowsBeforeThemComeInBetween) {
    Dataset& letters = data.letters;
    letters.setChangeFeed(nullptr);
    const int count = kLetters + kAddedLetters;
    const std::string lastTitle = "Документ " + std::to_string(kAddedLetters - 1);
    auto noWholeRead = [&] {
        for (const std::string& sql : recording->statements()) {
            if (sql.find("FROM letter") != std::string::npos) {
                EXPECT_TRUE(sql.find("LIMIT") != std::string::npos || sql.find("BETWEEN") != std::string::npos ||
                            sql.find("number = ?") != std::string::npos || sql.find("max(number)") != std::string::npos)
                    << "a page, a row or the highest number, not the rows before them: " << sql;
            }
        }
    };

    // The last page alone, backwards by number, and its rows in their places among those counted.
    recording->clear();
    letters.last();
    EXPECT_EQ(recording->countContaining("DESC LIMIT"), 1);
    noWholeRead();
    ASSERT_TRUE(letters.hasUnreadRows());
    EXPECT_EQ(letters.recordCount(), count);
    EXPECT_EQ(letters.currentIndex(), count - 1);
    EXPECT_EQ(letters.displayCurrentRow(), count - 1);
    int title = letters.findField("title").value();
    EXPECT_EQ(valueText(letters.displayValue(count - 1, title)), lastTitle);
    EXPECT_EQ(valueText(letters.displayValue(count - static_cast<int>(kPageRows), title)),
              "Документ " + std::to_string(kAddedLetters - static_cast<int>(kPageRows)));
    EXPECT_TRUE(letters.displayRowRead(count - static_cast<int>(kPageRows)));
    EXPECT_FALSE(letters.displayRowRead(count - static_cast<int>(kPageRows) - 1)) << "not read yet";
    EXPECT_TRUE(letters.displayRowRead(static_cast<int>(kPageRows) - 1));
    EXPECT_EQ(letters.shownValue(count - 2, title), Value::text("Документ " + std::to_string(kAddedLetters - 2)));
    letters.prior();
    EXPECT_EQ(letters.currentIndex(), count - 2);
    letters.next();
    letters.next();
    EXPECT_EQ(letters.currentIndex(), count - 1) << "no row after the last";
    noWholeRead();
    EXPECT_TRUE(letters.hasUnreadRows());

    // Slices read while the window is idle go in before the last page; the current row stays.
    while (letters.readMoreRows(7)) {
        EXPECT_EQ(letters.currentIndex(), count - 1);
        EXPECT_EQ(letters.fieldByName("title").asString(), lastTitle);
    }
    EXPECT_EQ(letters.currentIndex(), count - 1);
    expectSameAsAWholeRead("the rows before the last page read in slices");

    // A move to one of the last rows (a grid's Ctrl+End goes to its last row) reads the last page as well.
    letters.close();
    letters.open();
    recording->clear();
    letters.moveTo(count - 3);
    EXPECT_EQ(recording->countContaining("DESC LIMIT"), 1);
    noWholeRead();
    EXPECT_TRUE(letters.hasUnreadRows());
    EXPECT_EQ(letters.currentIndex(), count - 3);
    EXPECT_EQ(letters.fieldByName("title").asString(), "Документ " + std::to_string(kAddedLetters - 3));

    // A new row needs only its own number read back; it shows last, after the rows not read yet.
    auto reopenAfterPost = letters.afterPost;
    letters.afterPost = nullptr;
    for (bool lastPageFirst : {false, true}) {
        SCOPED_TRACE(lastPageFirst ? "after the last page" : "right after the open");
        letters.close();
        letters.open();
        if (lastPageFirst)
            letters.last();
        int before = letters.recordCount();
        recording->clear();
        const std::string newTitle = lastPageFirst ? "Новый второй" : "Новый первый";
        letters.insert();
        letters.fieldByName("title").setString(newTitle);
        letters.post();
        noWholeRead();
        EXPECT_EQ(recording->countContaining("INSERT"), 1);
        EXPECT_TRUE(letters.hasUnreadRows());
        EXPECT_EQ(letters.recordCount(), before + 1);
        EXPECT_EQ(letters.currentIndex(), before);
        EXPECT_EQ(letters.fieldByName("title").asString(), newTitle);
        letters.prior();
        EXPECT_EQ(letters.fieldByName("title").asString(), lastPageFirst ? "Новый первый" : lastTitle)
            << "the row before the new one";
        expectSameAsAWholeRead("after the new row");
    }
    // Where the save reopens the register, its first row is current, and only its first page read again.
    letters.afterPost = reopenAfterPost;
    letters.close();
    letters.open();
    recording->clear();
    letters.insert();
    letters.fieldByName("title").setString("Новый при переоткрытии");
    letters.post();
    noWholeRead();
    EXPECT_TRUE(letters.hasUnreadRows());
    EXPECT_EQ(letters.currentIndex(), 0);
    expectSameAsAWholeRead("after the new row and the reopen");

    // Rows not read yet that fit in one page are all read with it.
    letters.close();
    letters.open();
    letters.readMoreRows(static_cast<size_t>(letters.recordCount()) - 2 * kPageRows + kPageRows / 2);
    ASSERT_TRUE(letters.hasUnreadRows());
    letters.last();
    EXPECT_FALSE(letters.hasUnreadRows());
    EXPECT_EQ(letters.currentIndex(), letters.recordCount() - 1);
    expectSameAsAWholeRead("the rest in one page");
}

TEST_P(PagedReadingTest, ADeleteOrAMoveIntoTheRowsNotReadYetAfterTheLastPageReadsThemFirst) {
    Dataset& letters = data.letters;
    letters.setChangeFeed(nullptr);
    const int count = kLetters + kAddedLetters;
    struct Way {
        const char* name;
        std::function<void()> take;
        int current; ///< where the cursor is afterwards
    };
    // The delete goes last: it leaves a row fewer.
    const Way ways[] = {
        {"move into them", [&] { letters.moveTo(count / 2); }, count / 2},
        {"a row's value", [&] { letters.displayValue(count / 2, 0); }, count - 1},
        {"prior from the last page's first row",
         [&] {
             letters.moveTo(count - static_cast<int>(kPageRows));
             letters.prior();
         },
         count - static_cast<int>(kPageRows) - 1},
        {"delete the last page's first row",
         [&] {
             letters.moveTo(count - static_cast<int>(kPageRows));
             letters.deleteRecord();
         },
         count - static_cast<int>(kPageRows)},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        letters.close();
        letters.open();
        letters.last();
        ASSERT_TRUE(letters.hasUnreadRows());
        way.take();
        EXPECT_FALSE(letters.hasUnreadRows());
        EXPECT_EQ(letters.currentIndex(), way.current);
        expectSameAsAWholeRead(way.name);
    }
}

TEST_P(PagedReadingTest, OtherDesksChangesMergeInPlaceAroundTheLastPage) {
    Dataset& letters = data.letters;
    const int count = kLetters + kAddedLetters;
    const int title = letters.findField("title").value();
    letters.close();
    letters.open();
    letters.last();
    ASSERT_TRUE(letters.hasUnreadRows());
    // A change among the first rows: merged where it is, the rows not read yet left for later.
    other->execute("UPDATE letter SET title = ? WHERE number = ?", {Value::text("Правка соседа"), Value::integer(2)});
    EXPECT_EQ(letters.mergeChanges(), MergeOutcome::Changed);
    EXPECT_TRUE(letters.hasUnreadRows());
    EXPECT_EQ(letters.currentIndex(), count - 1);
    EXPECT_EQ(valueText(letters.displayValue(1, title)), "Правка соседа");
    EXPECT_EQ(letters.shownRowOfKey(count - 1), count - 2) << "counted with the rows not read yet before it";
    // A change in the last page, a new row and a row gone among those not read yet: merged as a whole read would,
    // the last row still current.
    other->execute("UPDATE letter SET title = ? WHERE number = ?",
                   {Value::text("Правка соседа"), Value::integer(count - 1)});
    insertRow(*other, "letter", "title", {Value::text("Соседский")});
    other->execute("DELETE FROM letter WHERE number = ?", {Value::integer(100)});
    EXPECT_EQ(letters.mergeChanges(), MergeOutcome::Changed);
    EXPECT_EQ(letters.fieldByName("number").asInteger(), count) << "the row that was current stays current";
    EXPECT_EQ(valueText(letters.displayValue(count - 3, title)), "Правка соседа") << "a row fewer before it";
    expectSameAsAWholeRead("merged");
}

TEST_P(PagedReadingTest, RowsAnotherDeskAddsShowAtTheReopenAndThoseItRemovesAreNotReadLater) {
    Dataset& letters = data.letters;
    letters.close();
    letters.open();
    int resets = 0;
    int listener =
        letters.addListener([&](Dataset&, DatasetEvent event) { resets += event == DatasetEvent::DataReset; });
    other->execute("DELETE FROM letter WHERE number IN (?, ?)", {Value::integer(100), Value::integer(200)});
    std::vector<std::string> expected = wholeRead("");
    insertRow(*other, "letter", "title", {Value::text("Соседский")});
    // Rows read in slices keep the count until the last slice, which is short.
    while (letters.readMoreRows(50)) {
        EXPECT_EQ(letters.displayRowCount(), kLetters + kAddedLetters);
        EXPECT_EQ(resets, 0);
    }
    letters.removeListener(listener);
    EXPECT_EQ(resets, 1) << "the views learn that the rows are fewer";
    EXPECT_EQ(letters.fieldByName("title").asString(), "Первый") << "the current row stays";
    EXPECT_EQ(shownRows(letters), expected) << "the new row waits for the reopen";
    letters.close();
    letters.open();
    expectSameAsAWholeRead("reopened");
}

TEST_P(PagedReadingTest, FieldsBeyondTheHeldOnesAreReadAPageAtATimeAndFollowTheRows) {
    Dataset& letters = data.letters;
    letters.readAllRows();
    int title = letters.findField("title").value();
    recording->clear();
    for (int row = 200; row < 200 + static_cast<int>(kPageRows) / 2; ++row)
        letters.displayValue(row, title);
    EXPECT_EQ(recording->countContaining("BETWEEN"), 1) << "one page for the rows around row 200";
    for (int row = 200; row < 200 + static_cast<int>(kPageRows) / 2; ++row)
        letters.displayValue(row, title);
    EXPECT_EQ(recording->countContaining("BETWEEN"), 1) << "the page is held";

    // A row of this desk saved: the row is read back alone, the rest of its page stays.
    letters.moveTo(201);
    letters.edit();
    letters.fieldByName("title").setString("Изменён");
    letters.post();
    recording->clear();
    ASSERT_TRUE(letters.locate("number", std::to_string(202)));
    EXPECT_EQ(letters.fieldByName("title").asString(), "Изменён");
    EXPECT_EQ(valueText(letters.displayValue(200, title)), "Документ " + std::to_string(200 - kLetters));
    EXPECT_LE(recording->countContaining("BETWEEN"), 1);

    // Another desk's row inserted before the page moves every row after it by one: the page is read again.
    other->execute("INSERT INTO letter (number, title) VALUES (?, ?)",
                   {Value::integer(-5), Value::text("Раньше всех")});
    letters.close();
    letters.open();
    expectSameAsAWholeRead("after a row before all others");
}

TEST_P(PagedReadingTest, AFilterOnAFieldReadByPageHoldsThatFieldForEveryRow) {
    Dataset& letters = data.letters;
    letters.setFilterText("[title] = 'Документ 17'");
    EXPECT_EQ(letters.recordCount(), 1);
    expectSameAsAWholeRead("a filter on the subject");
    letters.setFilterText("[SenderName] = 'Администрация' and [done] = false");
    expectSameAsAWholeRead("a filter on a lookup");
    letters.close();
    letters.open();
    expectSameAsAWholeRead("reopened under the filter");
}

TEST_P(PagedReadingTest, RandomChangesOfBothDesksShowAsAWholeReadShowsThem) {
    Dataset& letters = data.letters;
    int title = letters.findField("title").value();
    int opens = 0;
    bool rowsMovedBeforeTheOpen = false; ///< a row hidden or shown (as a save of a row the filter hides is) first
    int listener = letters.addListener([&](Dataset&, DatasetEvent event) {
        opens += event == DatasetEvent::Opened;
        rowsMovedBeforeTheOpen = rowsMovedBeforeTheOpen || (opens == 0 && (event == DatasetEvent::DataReset ||
                                                                           event == DatasetEvent::RowsInserted ||
                                                                           event == DatasetEvent::RowsRemoved));
    });
    int reopensInPlace = 0;
    for (unsigned seed : {7u, 8u}) {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        for (int step = 0; step < 30; ++step) {
            std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            const std::vector<std::string> before = shownRows(letters);
            opens = 0;
            rowsMovedBeforeTheOpen = false;
            int rows = letters.recordCount();
            const int kind = pick(8);
            switch (kind) {
            case 0: // this desk saves a subject, and the save reopens the register
                if (rows > 0) {
                    letters.moveTo(pick(rows));
                    letters.edit();
                    letters.fieldByName("title").setString("Правка " + what);
                    letters.post();
                }
                break;
            case 1:
                if (rows > 0) {
                    letters.moveTo(pick(rows));
                    letters.edit();
                    letters.fieldByName("done").setBoolean(pick(2) == 0);
                    letters.post();
                }
                break;
            case 2:
                letters.insert();
                letters.fieldByName("title").setString("Новый " + what);
                letters.post();
                break;
            case 3:
                if (rows > 1) {
                    letters.moveTo(pick(rows));
                    letters.deleteRecord();
                }
                break;
            case 4: // another desk's changes show at the next reopen
                other->execute("UPDATE letter SET title = ?, done = ? WHERE number % 37 = ?",
                               {Value::text("Сосед " + what), Value::integer(pick(2)), Value::integer(pick(37))});
                insertRow(*other, "letter", "title", {Value::text("Соседский " + what)});
                other->execute("DELETE FROM letter WHERE number = ?", {Value::integer(1 + pick(rows + 5))});
                letters.close();
                letters.open();
                break;
            case 5:
                letters.setFilterText(letters.filterText().empty() ? "[DONE] = false" : "");
                break;
            case 6:
                letters.readMoreRows(static_cast<size_t>(1 + pick(40)));
                break;
            default: // a search, then a value of a row far from it
                letters.locate("number", std::to_string(1 + pick(rows + 5)));
                if (rows > 0)
                    letters.displayValue(pick(rows), title);
                break;
            }
            expectSameAsAWholeRead(what);
            if (HasFatalFailure())
                return;
            // A reopen after a change of values alone (a save of an edit, another desk's changes) that names the
            // rows it changed left every other row as it showed at the close.
            const bool valuesChangedAlone = (kind == 0 || kind == 1 || kind == 4) && !rowsMovedBeforeTheOpen;
            if (valuesChangedAlone && opens == 1 && letters.rowsChangedByReopen()) {
                ++reopensInPlace;
                const std::vector<int>& changed = *letters.rowsChangedByReopen();
                const std::vector<std::string> after = shownRows(letters);
                ASSERT_EQ(after.size(), before.size()) << what;
                for (size_t row = 0; row < after.size(); ++row) {
                    if (std::find(changed.begin(), changed.end(), static_cast<int>(row)) == changed.end()) {
                        EXPECT_EQ(after[row], before[row]) << what << ", row " << row;
                    }
                }
            }
        }
    }
    letters.removeListener(listener);
    EXPECT_GT(reopensInPlace, 0) << "the seeds reach a reopen in place";
}

/// A file keeps any value in any column; the server keeps every value of its column's type.
using PagedFileReadingTest = PagedReadingTest;

TEST_P(PagedFileReadingTest, AValueThatCannotBeReadIsAnErrorNamingItsColumnAndAFixedOneReads) {
    Dataset& letters = data.letters;
    letters.close();
    letters.open();
    ASSERT_TRUE(letters.hasUnreadRows());
    other->execute("UPDATE letter SET done = 'не знаю', sender = 'нет' WHERE number = ?", {Value::integer(250)});
    // The done mark comes with the rest of the rows; the sender with its page.
    EXPECT_THAT(errorMessage([&] { letters.readAllRows(); }), HasSubstr("the column done"));
    EXPECT_TRUE(letters.hasUnreadRows());
    other->execute("UPDATE letter SET done = 1 WHERE number = ?", {Value::integer(250)});
    letters.readAllRows();
    EXPECT_FALSE(letters.hasUnreadRows());
    EXPECT_THAT(errorMessage([&] { letters.displayValue(249, letters.findField("sender").value()); }),
                HasSubstr("sender"));
    other->execute("UPDATE letter SET sender = 2 WHERE number = ?", {Value::integer(250)});
    letters.close();
    letters.open();
    expectSameAsAWholeRead("after the values were mended");
}

TEST_P(PagedFileReadingTest, AFilterWhoseRowsCannotBeReadLeavesTheFilterAndTheRowsAsTheyWere) {
    Dataset& letters = data.letters;
    letters.close();
    letters.open();
    int title = letters.findField("title").value();
    other->execute("UPDATE letter SET done = 'не знаю' WHERE number = ?", {Value::integer(250)});
    // A filter on the title holds the title for every row, so that the register is read again, and the read fails.
    EXPECT_THAT(errorMessage([&] { letters.setFilterText("[title] = 'Документ 17'"); }), HasSubstr("the column done"));
    EXPECT_EQ(letters.filterText(), "");
    EXPECT_EQ(valueText(letters.displayValue(1, title)), "Второй") << "the rows read as before, by page";
    EXPECT_EQ(letters.fieldByName("title").asString(), "Первый");
    other->execute("UPDATE letter SET done = 1 WHERE number = ?", {Value::integer(250)});
    expectSameAsAWholeRead("after the value was mended");
}

INSTANTIATE_TEST_SUITE_P(Engines, PagedReadingTest, ::testing::ValuesIn(testEngines()), engineTestName);
INSTANTIATE_TEST_SUITE_P(Files, PagedFileReadingTest, ::testing::Values(Engine::Sqlite), engineTestName);

} // namespace
} // namespace docreg::test
