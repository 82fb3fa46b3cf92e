// The dataset layer on a small database of its own: fields, moving, lookups, master link, editing and saving,
// other seats' changes, filter, locate, bookmarks and events.
#include "dataset/LookupChoices.h"
#include "db/DatabaseError.h"
#include "tests/common/ErrorMessage.h"
#include "tests/dataset/LetterFixture.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Checks datasets that work together: letters as the master, tasks as the detail that follows the
// current letter, senders and executors as the lists that lookups read. The cases drive the
// datasets in `data` and, where storage matters, use the connection `other` to read what really
// reached the database or to play a second seat. Many expectations rest on two habits of the
// letters: a save reopens them on the first row, and each move of theirs reloads the tasks.
std::vector<std::string> fieldNames(Dataset& dataset) {
    std::vector<std::string> names;
    for (int i = 0; i < dataset.fieldCount(); ++i)
        names.push_back(dataset.field(i).name());
    return names;
}

// Reads by display row instead of moving through the dataset, so the current row stays where the
// case left it.
std::vector<int64_t> shownNumbers(Dataset& dataset) {
    std::vector<int64_t> numbers;
    for (int i = 0; i < dataset.displayRowCount(); ++i)
        numbers.push_back(dataset.displayValue(i, dataset.fieldByName("number").index()).asInteger());
    return numbers;
}

using DatasetTest = LetterTest;

// Letters and tasks have defined fields, lookups among them; the executors take theirs from the
// table.
TEST_P(DatasetTest, FieldsAsDefinedOrTakenFromTheTable) {
    openAll();
    EXPECT_THAT(fieldNames(data.letters),
                ElementsAre("number", "due", "received", "sender", "title", "body", "SenderName", "reply", "done"));
    EXPECT_THAT(fieldNames(data.tasks),
                ElementsAre("number", "letter", "executor", "done", "ExecutorName", "LetterNumber"));
    EXPECT_THAT(fieldNames(data.executors), ElementsAre("number", "Name")) << "the table's, spelled as told";
    // A field is found whatever the case of the name asked for, and it still reports the name it
    // was defined with.
    EXPECT_EQ(data.letters.fieldByName("DONE").name(), "done");
    EXPECT_EQ(data.letters.keyFieldIndex(), 0);
    EXPECT_THAT(errorMessage([&] { data.letters.fieldByName("titel"); }), HasSubstr("titel"));
}

// Every case fails in open() and must leave the dataset closed. Three things are refused: no key
// at all, a key that is no column of the table, and a column of an unsuitable kind.
TEST_P(DatasetTest, AnOpenNeedsAKeyFieldThatIsAnIntegerColumn) {
    struct Case {
        const char* key;                   ///< null: none set
        Dataset LetterDatasets::*fieldsOf; ///< the fields of that dataset; null: the table's
        const char* table;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, nullptr, "letter", "Keyless: no key field is set"},
        {"nummer", nullptr, "letter", "Keyless: the table letter has no key column 'nummer'"},
        {"LetterNumber", &LetterDatasets::tasks, "task", "Keyless: the table task has no key column 'LetterNumber'"},
        {"title", nullptr, "letter", "Keyless: the key column 'title' of the table letter is of the kind"},
        {"done", &LetterDatasets::letters, "letter",
         "Keyless: the key column 'done' of the table letter is of the kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key ? c.key : "no key");
        Dataset keyless("Keyless");
        keyless.setConnection(desk.get());
        keyless.setTableName(c.table);
        if (c.key)
            keyless.setKeyField(c.key);
        if (c.fieldsOf) {
            Dataset& model = data.*c.fieldsOf;
            // The definitions are copied one by one, so the dataset under test gets fields of its
            // own and `data` keeps its own.
            std::vector<FieldDef> fields;
            for (int field = 0; field < model.fieldCount(); ++field)
                fields.push_back(model.fieldDef(field));
            keyless.setFields(std::move(fields));
        }
        // Only the start is compared, because the name of the offending kind follows in some of
        // the messages.
        EXPECT_THAT(errorMessage([&] { keyless.open(); }), StartsWith(c.message));
        EXPECT_FALSE(keyless.active());
    }
}

TEST_P(DatasetTest, MovingThroughRows) {
    openAll();
    Dataset& letters = data.letters;
    EXPECT_EQ(letters.recordCount(), kLetters);
    EXPECT_EQ(letters.currentIndex(), 0) << "an open dataset starts on its first row";
    std::vector<std::string> titles;
    letters.first();
    // The loop counts rows because next() does not move past the last one. With four letters
    // next() is called four times, and the fourth call leaves the index at 3.
    for (int row = 0; row < letters.recordCount(); ++row, letters.next())
        titles.push_back(letters.fieldByName("title").asString());
    EXPECT_THAT(titles, ElementsAre("Первый", "Второй", "Третий", "Четвёртый"));
    EXPECT_EQ(letters.currentIndex(), 3) << "next at the last row stays there";
    letters.prior();
    EXPECT_EQ(letters.fieldByName("number").asInteger(), kDoneLetter);
    letters.first();
    letters.prior();
    EXPECT_EQ(letters.currentIndex(), 0) << "prior at the first row stays there";
    letters.last();
    EXPECT_EQ(letters.fieldByName("number").asInteger(), kLetterWithoutTasks);

    // The last letter has no tasks, so its detail is open but empty: the index is -1, and reading
    // a field gives the text of an empty value instead of an error.
    Dataset& empty = data.tasks;
    EXPECT_EQ(empty.recordCount(), 0);
    EXPECT_EQ(empty.currentIndex(), -1);
    EXPECT_EQ(empty.fieldByName("done").asString(), "False");
}

TEST_P(DatasetTest, ClosedAndEmptyDatasetMessages) {
    openAll();
    // Moving to the letter without tasks is what empties the detail for the next check.
    ASSERT_TRUE(data.letters.locate("number", std::to_string(kLetterWithoutTasks)));
    EXPECT_EQ(errorMessage([&] { data.tasks.deleteRecord(); }),
              "Tasks: Cannot perform this operation on an empty dataset");
    // Closed and empty are told apart: on a closed dataset even counting and searching are errors.
    // Each message begins with the name of the dataset.
    data.letters.close();
    EXPECT_EQ(errorMessage([&] { data.letters.recordCount(); }),
              "Letters: Cannot perform this operation on a closed dataset");
    EXPECT_EQ(errorMessage([&] { data.letters.locate("number", "1"); }),
              "Letters: Cannot perform this operation on a closed dataset");
}

TEST_P(DatasetTest, TypedValues) {
    openAll();
    Dataset& letters = data.letters;
    EXPECT_EQ(letters.fieldByName("received").asString(), "2026-03-01");
    EXPECT_EQ(letters.fieldByName("done").asString(), "False");
    // The last letter has neither a due date nor a done flag, so it shows how NULL reads for both
    // kinds.
    letters.last();
    EXPECT_FALSE(letters.fieldByName("done").asBoolean()) << "NULL reads as false";
    EXPECT_TRUE(letters.fieldByName("due").isNull());
    EXPECT_EQ(letters.fieldByName("due").asString(), "");

    letters.edit();
    letters.fieldByName("due").setDateTime({2026, 12, 22, 14, 30, 5});
    letters.fieldByName("sender").setString("1");
    letters.post();
    // The save reopened the letters on the first row, so the case has to go back to the last one
    // to see what it stored.
    letters.last();
    EXPECT_EQ(letters.fieldByName("due").asString(), "2026-12-22 14:30:05");
    EXPECT_EQ(letters.fieldByName("SenderName").asString(), "ООО «Вектор»");

    letters.edit();
    // Each of these values is refused when it is set, before any save: text that is not a whole
    // number, a date in day.month.year order, and 2^40 = 1099511627776, which is out of the
    // field's range.
    EXPECT_THAT(errorMessage([&] { letters.fieldByName("sender").setString("12a"); }), HasSubstr("sender"));
    EXPECT_THAT(errorMessage([&] { letters.fieldByName("received").setString("22.12.2026"); }), HasSubstr("received"));
    EXPECT_THAT(errorMessage([&] { letters.fieldByName("sender").setInteger(int64_t{1} << 40); }), HasSubstr("range"));
    letters.cancel();
}

// A lookup shows a text from another table, while the letter stores only the number in its key
// field. Reading goes from the number to the text, writing from the text back to the number.
TEST_P(DatasetTest, LookupsReadThroughAndWriteTheKey) {
    openAll();
    Dataset& letters = data.letters;
    EXPECT_EQ(letters.fieldByName("SenderName").asString(), "ООО «Вектор»");

    // A sender number that names no sender shows empty, and the row still saves.
    ASSERT_TRUE(letters.locate("number", "3"));
    EXPECT_EQ(letters.fieldByName("SenderName").asString(), "");
    letters.edit();
    letters.fieldByName("title").setString("Третий, исправлен");
    letters.post();
    EXPECT_EQ(stored(*other, "SELECT title FROM letter WHERE number = 3"), "Третий, исправлен");

    // Setting a lookup stores the matching key.
    ASSERT_TRUE(letters.locate("number", "3"));
    letters.edit();
    letters.fieldByName("SenderName").setString("Администрация");
    EXPECT_EQ(letters.fieldByName("sender").asInteger(), 2);
    // A name that is not in the list has no number to store. The refusal leaves the sender at 2,
    // which the save below then writes.
    EXPECT_THAT(errorMessage([&] { letters.fieldByName("SenderName").setString("Нет такого"); }),
                HasSubstr("SenderName"));
    letters.post();
    EXPECT_EQ(stored(*other, "SELECT sender FROM letter WHERE number = 3"), "2");

    EXPECT_EQ(letters.lookupKeyField(letters.fieldByName("SenderName").index()), letters.fieldByName("sender").index());
    EXPECT_EQ(letters.lookupKeyField(letters.fieldByName("sender").index()), std::nullopt) << "a data field";
    // The choices follow the sender list, so index 1 is its second entry: number 2 is the key to
    // store, and the name is the text to show.
    LookupChoices choices(letters, letters.fieldByName("SenderName").index());
    ASSERT_EQ(choices.count(), 2);
    EXPECT_EQ(choices.key(1), Value::integer(2));
    EXPECT_EQ(choices.shown(1), Value::text("Администрация"));

    // The last save left the letters on letter 1, so the tasks shown are those of letter 1.
    EXPECT_EQ(data.tasks.fieldByName("ExecutorName").asString(), "Иванов И. П.");
    EXPECT_EQ(data.tasks.fieldByName("LetterNumber").asInteger(), 1) << "an integer looked up by the key";
}

TEST_P(DatasetTest, DetailFollowsItsMasterRow) {
    openAll();
    Dataset& letters = data.letters;
    Dataset& tasks = data.tasks;
    struct Step {
        const char* number;
        int tasks;
    };
    // The steps end on letter 1 again, so a detail that only dropped rows, or kept those of letter
    // 4, would not get its two tasks back.
    for (Step step : {Step{"1", 2}, Step{"2", 1}, Step{"3", 1}, Step{"4", 0}, Step{"1", 2}}) {
        ASSERT_TRUE(letters.locate("number", step.number));
        EXPECT_EQ(tasks.recordCount(), step.tasks) << "letter " << step.number;
        // The count alone would not show whose tasks they are, so each row's link is compared with
        // the letter's number.
        for (int row = 0; row < tasks.recordCount(); ++row) {
            tasks.moveTo(row);
            EXPECT_EQ(tasks.fieldByName("letter").asString(), step.number);
        }
    }
    // After the register reopens (every save) the detail follows its first row.
    ASSERT_TRUE(letters.locate("number", "2"));
    letters.edit();
    letters.fieldByName("title").setString("x");
    letters.post();
    // The edited letter was number 2 with one task. After the save letter 1 is current, and the
    // detail has to show two tasks.
    EXPECT_EQ(letters.fieldByName("number").asInteger(), 1);
    EXPECT_EQ(tasks.recordCount(), 2);
    // A new letter has no tasks yet.
    letters.insert();
    EXPECT_EQ(tasks.recordCount(), 0);
    // Cancelling makes letter 1 current again, and its two tasks are read anew.
    letters.cancel();
    EXPECT_EQ(tasks.recordCount(), 2);
}

TEST_P(DatasetTest, AFailedReloadLeavesTheDetailWithoutTheRowsOfTheMasterRowBefore) {
    openAll();
    Dataset& tasks = data.tasks;
    ASSERT_EQ(tasks.recordCount(), 2);
    // Dropping the table from the other connection makes the next reload of the detail fail, while
    // its two old rows are still in memory.
    other->execute("DROP TABLE task");
    EXPECT_THROW(data.letters.next(), DatabaseError) << "the tasks cannot follow the second letter";

    // A window would show them as the second letter's.
    EXPECT_EQ(tasks.recordCount(), 0) << "none of the first letter's tasks";
    // The new row would normally take its letter from the master. After the failed reload it stays
    // empty, so the task cannot end up under a letter it was not entered for.
    tasks.insert();
    EXPECT_TRUE(tasks.fieldByName("letter").isNull()) << "a new row joins no letter whose rows it was not read with";
    tasks.cancel();
}

TEST_P(DatasetTest, ADetailHoldsItsMasterNotTheDataSourceItWasLinkedThrough) {
    // A data module's data sources may go before its datasets at exit.
    openAll();
    Dataset detail("Detail");
    detail.setConnection(desk.get());
    detail.setTableName("task");
    detail.setKeyField("number");
    auto source = std::make_unique<DataSource>("LetterSource", data.letters);
    detail.setMasterLink(source.get(), "number", "letter");
    // The data source goes before the detail is even opened, so everything below works only if the
    // link keeps the letters dataset itself.
    source.reset();

    detail.open();
    EXPECT_EQ(detail.recordCount(), 2);
    data.letters.next();
    EXPECT_EQ(detail.recordCount(), 1);
    detail.setMasterLink(nullptr, {}, {});
    data.letters.next();
    EXPECT_EQ(detail.recordCount(), 1) << "unlinked, it keeps its rows";
}

TEST_P(DatasetTest, RegisterReopensAfterEverySave) {
    openAll();
    Dataset& letters = data.letters;
    int opened = 0;
    // Adds 1 for an Opened event and 0 for any other, so `opened` counts the reopens.
    int listener = letters.addListener([&](Dataset&, DatasetEvent event) { opened += event == DatasetEvent::Opened; });
    letters.last();
    letters.edit();
    letters.fieldByName("body").setString("Новое содержание");
    letters.post();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(letters.state(), DatasetState::Browse);
    // The edit was on the fourth row; index 0 shows that the position is not kept.
    EXPECT_EQ(letters.currentIndex(), 0) << "the first row is current after the reopen";
    EXPECT_EQ(stored(*other, "SELECT body FROM letter WHERE number = 4"), "Новое содержание");

    // A new letter shows the number the database gave it at once.
    letters.insert();
    letters.fieldByName("title").setString("Новый");
    letters.post();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(letters.recordCount(), kLetters + 1);
    // The text is found although it was saved with a capital letter. The search is needed because
    // the reopen moved away from the new row.
    ASSERT_TRUE(letters.locate("title", "новый"));
    EXPECT_EQ(letters.fieldByName("number").asInteger(), kLetters + 1);
    EXPECT_FALSE(letters.fieldByName("done").asBoolean());
    EXPECT_EQ(stored(*other, "SELECT count(*) FROM letter WHERE done IS NULL"), "1")
        << "only the NULL of the rows the case started from: a column left out takes its default";

    // Reference lists are not reopened: the new row shows where it was saved, with its number.
    Dataset& executors = data.executors;
    executors.insert();
    executors.fieldByName("Name").setString("Сидоров А. Н.");
    // No search is needed here: the dataset stays on the saved row and has already filled in the
    // number the database gave.
    executors.post();
    EXPECT_EQ(executors.recordCount(), kExecutors + 1);
    EXPECT_EQ(executors.fieldByName("number").asInteger(), kExecutors + 1);
    // The listener refers to the local `opened`, while the dataset outlives this case, so it must
    // be removed before the case ends.
    letters.removeListener(listener);
}

// The rules are checked when a value is set, not when the row is saved: a field changes only in
// edit mode, the number not even then, and text has a length limit.
TEST_P(DatasetTest, FieldRulesOnEditing) {
    openAll();
    Dataset& letters = data.letters;
    EXPECT_THAT(errorMessage([&] { letters.fieldByName("title").setString("x"); }),
                HasSubstr("not in edit or insert mode"));
    letters.edit();
    EXPECT_THAT(errorMessage([&] { letters.fieldByName("number").setInteger(5); }), HasSubstr("number"));
    std::string fifty;
    // Fifty letters take 100 bytes, so a limit that counted bytes would already refuse the value
    // that is accepted below.
    for (int i = 0; i < 50; ++i)
        fifty += "ж"; // two bytes each: the limit counts characters
    letters.fieldByName("title").setString(fifty);
    EXPECT_THAT(errorMessage([&] { letters.fieldByName("title").setString(fifty + "ж"); }), HasSubstr("at most 50"));
    EXPECT_THAT(errorMessage([&] { letters.fieldByName("reply").setString(fifty + "!"); }), HasSubstr("reply"));
    // The attempt with 51 characters failed as a whole: the field holds the earlier 50, not a
    // shortened text.
    EXPECT_EQ(letters.fieldByName("title").asString(), fifty) << "a refused value leaves the field as it was";
    letters.post();
    EXPECT_EQ(stored(*other, "SELECT title FROM letter WHERE number = 1"), fifty);
}

TEST_P(DatasetTest, MovingOffAnEditedRowSavesIt) {
    openAll();
    Dataset& letters = data.letters;
    int opened = 0;
    int listener = letters.addListener([&](Dataset&, DatasetEvent event) { opened += event == DatasetEvent::Opened; });
    letters.edit();
    letters.next(); // unchanged: cancelled, nothing reopens
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(letters.currentIndex(), 1);
    letters.edit();
    letters.fieldByName("title").setString("Сохранено");
    // A changed row is saved by the move itself, without a call of post(). The save reopens the
    // letters, which is why `opened` becomes 1.
    letters.next();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(stored(*other, "SELECT title FROM letter WHERE number = 2"), "Сохранено");
    letters.removeListener(listener);
}

// finishEditing returns true only where a save reopened the dataset. A caller can tell from it
// whether the row it was on is still the current one.
TEST_P(DatasetTest, FinishingAnEditTellsWhetherTheSaveReopenedTheDataset) {
    openAll();
    struct Case {
        const char* name;
        Dataset LetterDatasets::*dataset;
        DatasetState start;
        const char* field; ///< set to `value` before finishing; null leaves the row unchanged
        const char* value;
        bool reopened;
        int currentAfter;
    };
    const Case cases[] = {
        {"nothing pending", &LetterDatasets::letters, DatasetState::Browse, nullptr, nullptr, false, 1},
        {"unchanged edit cancelled", &LetterDatasets::letters, DatasetState::Edit, nullptr, nullptr, false, 1},
        {"unchanged insert dropped", &LetterDatasets::letters, DatasetState::Insert, nullptr, nullptr, false, 1},
        {"register row saved and reopened", &LetterDatasets::letters, DatasetState::Edit, "title", "Сохранено", true,
         0},
        {"reference row saved in place", &LetterDatasets::executors, DatasetState::Edit, "Name", "Сидоров", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dataset& dataset = data.*c.dataset;
        const int rows = dataset.recordCount();
        // Starting on the second row makes the outcomes differ: a dataset that keeps its place
        // stays at 1, a reopened one is at 0.
        dataset.moveTo(1);
        if (c.start == DatasetState::Edit)
            dataset.edit();
        else if (c.start == DatasetState::Insert)
            dataset.insert();
        if (c.field)
            dataset.fieldByName(c.field).setString(c.value);

        EXPECT_EQ(dataset.finishEditing(), c.reopened);
        EXPECT_EQ(dataset.state(), DatasetState::Browse);
        EXPECT_EQ(dataset.currentIndex(), c.currentAfter);
        // No case may add a row, the one that begins an insert included: an unchanged new row is
        // dropped, not saved.
        EXPECT_EQ(dataset.recordCount(), rows);
        if (c.field) {
            // The value goes into the statement in quotes, so a case's value must not contain a
            // quote. A count of 1 means that exactly one row was written.
            EXPECT_EQ(stored(*other, "SELECT count(*) FROM " + dataset.tableName() + " WHERE " + c.field + " = '" +
                                         c.value + "'"),
                      "1");
        }
    }
}

// An open dataset keeps the rows it read. Neither the changed title nor the new letter appears
// until it is closed and opened again.
TEST_P(DatasetTest, ChangesOfAnotherSeatShowOnlyAfterReopen) {
    openAll();
    Dataset& letters = data.letters;
    other->execute("UPDATE letter SET title = 'Чужая правка' WHERE number = 1");
    insertRow(*other, "letter", "title", {Value::text("Чужое письмо")});
    EXPECT_EQ(letters.fieldByName("title").asString(), "Первый");
    EXPECT_EQ(letters.recordCount(), kLetters);
    letters.close();
    letters.open();
    EXPECT_EQ(letters.fieldByName("title").asString(), "Чужая правка");
    EXPECT_EQ(letters.recordCount(), kLetters + 1);
}

// A save compares the stored values with those the dataset read earlier. It is refused when a
// column changed here was also changed elsewhere, and goes through when the two seats changed
// different columns.
TEST_P(DatasetTest, SaveNeverOverwritesAnotherSeatsChange) {
    const std::string locateError =
        "Row cannot be located for updating. Some values may have been changed since it was last read.";
    openAll();
    Dataset& letters = data.letters;

    // Same column changed meanwhile: refused, the edit stays open, the other value survives.
    other->execute("UPDATE letter SET title = 'Чужая правка' WHERE number = 1");
    letters.edit();
    letters.fieldByName("title").setString("Моя правка");
    DatabaseError changed = thrownError([&] { letters.post(); });
    EXPECT_EQ(changed.kind(), DatabaseErrorKind::RowChangedElsewhere);
    EXPECT_EQ(changed.what(), locateError);
    // The conflict is reported as "Тема", the name shown to the user, and not by the column name
    // title.
    EXPECT_THAT(changed.fieldsChangedOnBothSides(), ElementsAre("Тема"));
    // The dataset stays in edit mode after the refusal, so the typed text is not lost and the user
    // can decide what to do with it.
    EXPECT_EQ(letters.state(), DatasetState::Edit);
    EXPECT_EQ(letters.fieldByName("title").asString(), "Моя правка");
    EXPECT_EQ(stored(*other, "SELECT title FROM letter WHERE number = 1"), "Чужая правка");
    letters.cancel();

    // Another column changed meanwhile: both changes are kept.
    other->execute("UPDATE letter SET body = 'Чужое содержание' WHERE number = 1");
    letters.edit();
    letters.fieldByName("reply").setString("Исх. 5");
    letters.post();
    EXPECT_EQ(stored(*other, "SELECT body FROM letter WHERE number = 1"), "Чужое содержание");
    EXPECT_EQ(stored(*other, "SELECT reply FROM letter WHERE number = 1"), "Исх. 5");

    // Row deleted meanwhile.
    ASSERT_TRUE(letters.locate("number", "3"));
    other->execute("DELETE FROM letter WHERE number = 3");
    letters.edit();
    letters.fieldByName("title").setString("Поздно");
    // Both refusals carry the same message, so only the kind tells a deleted row from a changed
    // one.
    DatabaseError deleted = thrownError([&] { letters.post(); });
    EXPECT_EQ(deleted.kind(), DatabaseErrorKind::RowDeletedElsewhere);
    EXPECT_EQ(deleted.what(), locateError);
    EXPECT_EQ(stored(*other, "SELECT count(*) FROM letter"), "3");
}

// After a refused save a refresh merges the two seats field by field. A field changed only here
// keeps the typed value; one changed elsewhere, or at both seats to different values, takes the
// stored one.
TEST_P(DatasetTest, ARefreshAfterARefusedSaveKeepsWhatWasTypedWhereTheOtherSeatLeftTheField) {
    openAll();
    Dataset& letters = data.letters;
    letters.edit();
    letters.fieldByName("title").setString("Моя тема");
    letters.fieldByName("reply").setString("Исх. 5");
    letters.fieldByName("sender").setInteger(2);
    // Meanwhile another seat changes the body, the reply and the sender, the last to what was typed here.
    other->execute("UPDATE letter SET body = 'Чужое содержание', reply = 'Исх. 7', sender = 2 WHERE number = 1");

    DatabaseError refusal = thrownError([&] { letters.post(); });
    EXPECT_EQ(refusal.kind(), DatabaseErrorKind::RowChangedElsewhere);
    // Not the title, which only this seat changed, nor the sender, which both set alike.
    EXPECT_THAT(refusal.fieldsChangedOnBothSides(), ElementsAre("Ответ"));

    letters.refresh();
    EXPECT_EQ(letters.state(), DatasetState::Edit);
    EXPECT_EQ(letters.fieldByName("number").asInteger(), 1) << "still on the letter";
    EXPECT_EQ(letters.fieldByName("title").asString(), "Моя тема") << "typed, and only typed here";
    EXPECT_EQ(letters.fieldByName("body").asString(), "Чужое содержание") << "the other seat's";
    EXPECT_EQ(letters.fieldByName("reply").asString(), "Исх. 7") << "changed at both: the other seat's";
    EXPECT_EQ(letters.fieldByName("sender").asInteger(), 2);
    // The other seat's values now count as the ones read, so the save finds no conflict and writes
    // the title beside the other seat's body and reply.
    letters.post();
    EXPECT_EQ(stored(*other, "SELECT title FROM letter WHERE number = 1"), "Моя тема");
    EXPECT_EQ(stored(*other, "SELECT body FROM letter WHERE number = 1"), "Чужое содержание");
    EXPECT_EQ(stored(*other, "SELECT reply FROM letter WHERE number = 1"), "Исх. 7");

    // A row the other seat deleted has nothing to keep the typing on: the refresh shows the rows as they are.
    ASSERT_TRUE(letters.locate("number", "3"));
    letters.edit();
    letters.fieldByName("title").setString("Поздно");
    other->execute("DELETE FROM letter WHERE number = 3");
    EXPECT_EQ(thrownError([&] { letters.post(); }).kind(), DatabaseErrorKind::RowDeletedElsewhere);
    letters.refresh();
    // With its row gone the edit ends, and the typed title goes with it.
    EXPECT_EQ(letters.state(), DatasetState::Browse);
    EXPECT_FALSE(letters.locate("number", "3"));
}

// Only a refused save makes a refresh keep the edit open. Here none came before, so the refresh
// writes the pending change first and ends in browse mode.
TEST_P(DatasetTest, ARefreshWithoutARefusalFinishesThePendingEditAsAMoveDoes) {
    openAll();
    Dataset& senders = data.senders;
    senders.edit();
    senders.fieldByName("Name").setString("ООО «Вектор», филиал");
    senders.refresh();
    EXPECT_EQ(senders.state(), DatasetState::Browse);
    EXPECT_EQ(stored(*other, "SELECT name FROM sender WHERE number = 1"), "ООО «Вектор», филиал");
}

TEST_P(DatasetTest, DeletingALetterShowsTheNextAndItsTasks) {
    openAll();
    Dataset& letters = data.letters;
    // The current letter is the first, with two of the four tasks. Its tasks go with it, and two
    // remain for the others.
    letters.deleteRecord();
    EXPECT_EQ(letters.recordCount(), 3);
    EXPECT_EQ(letters.fieldByName("number").asInteger(), 2) << "the next row becomes current";
    EXPECT_EQ(data.tasks.recordCount(), 1);
    EXPECT_EQ(stored(*other, "SELECT count(*) FROM task WHERE letter = 1"), "0");
    EXPECT_EQ(stored(*other, "SELECT count(*) FROM task"), "2") << "the other letters keep theirs";

    // Deleting while inserting only drops the new row.
    letters.insert();
    // The new row was never stored, so there is nothing to delete in the database: the three
    // remaining letters stay as they are.
    letters.deleteRecord();
    EXPECT_EQ(letters.state(), DatasetState::Browse);
    EXPECT_EQ(stored(*other, "SELECT count(*) FROM letter"), "3");
}

TEST_P(DatasetTest, NotDoneFilter) {
    openAll();
    Dataset& letters = data.letters;
    // Letter 3 is done, so the filter below hides the current row, and the dataset has to move to
    // the first one still shown.
    ASSERT_TRUE(letters.locate("number", "3"));
    letters.setFilterText("[DONE] = false");
    EXPECT_THAT(shownNumbers(letters), ElementsAre(1, 2, 4)) << "NULL counts as not done";
    EXPECT_EQ(letters.currentIndex(), 0);
    EXPECT_EQ(letters.recordCount(), 3);
    EXPECT_FALSE(letters.locate("number", "3")) << "a hidden letter is not found";
    // A search that finds nothing leaves the current row alone.
    EXPECT_EQ(letters.fieldByName("number").asInteger(), 1);

    // The filter stays applied across the reopen after a save.
    letters.edit();
    // Letter 1 no longer matches once it is saved as done, so the reopen leaves only letters 2 and
    // 4.
    letters.fieldByName("done").setBoolean(true);
    letters.post();
    EXPECT_THAT(shownNumbers(letters), ElementsAre(2, 4));

    // A text that cannot be read as a filter is refused before anything changes: the earlier
    // filter and its rows stay.
    EXPECT_THAT(errorMessage([&] { letters.setFilterText("[DONE] = "); }), HasSubstr("filter"));
    EXPECT_EQ(letters.filterText(), "[DONE] = false");
    EXPECT_THAT(shownNumbers(letters), ElementsAre(2, 4));

    letters.setFilterText("");
    EXPECT_THAT(shownNumbers(letters), ElementsAre(1, 2, 3, 4));

    // On a closed register the text waits for the next open.
    letters.close();
    letters.setFilterText("[DONE] = true");
    letters.open();
    // Letter 1 was marked as done above and letter 3 was done from the start. Letter 4, whose flag
    // is NULL, does not match.
    EXPECT_THAT(shownNumbers(letters), ElementsAre(1, 3));
}

TEST_P(DatasetTest, SettingTheFilterFinishesAPendingEdit) {
    openAll();
    Dataset& letters = data.letters;
    letters.last();
    letters.edit();
    letters.fieldByName("title").setString("Дописано");
    // The filter may hide the row being edited, so the change is saved before the filter takes
    // effect.
    letters.setFilterText("[DONE] = false");
    EXPECT_EQ(letters.state(), DatasetState::Browse);
    EXPECT_EQ(stored(*other, "SELECT title FROM letter WHERE number = 4"), "Дописано");
    EXPECT_THAT(shownNumbers(letters), ElementsAre(1, 2, 4));
}

// By default the whole value must match, while case does not matter. Text for a number field must
// be a plain number: "abc", " 2" and "2.0" find nothing and raise no error.
TEST_P(DatasetTest, Locate) {
    openAll();
    Dataset& letters = data.letters;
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
        {"title", "ВТОРОЙ", 2},
        {"title", "Втор", std::nullopt},
        {"title", "четвёртый", 4},
        {"SenderName", "администрация", 2},
        {"received", "2026-03-02", 2},
    };
    for (const Case& c : cases) {
        // Every case starts on letter 1, so after a failed search the number must still be 1. That
        // is what value_or(1) stands for.
        letters.first();
        bool found = letters.locate(c.field, c.text);
        EXPECT_EQ(found, c.found.has_value()) << c.field << " " << c.text;
        EXPECT_EQ(letters.fieldByName("number").asInteger(), c.found.value_or(1)) << c.field << " " << c.text;
    }
    letters.first();
    // With both options set the beginning "Втор", which found nothing above, now finds "Второй".
    EXPECT_TRUE(letters.locate("title", "Втор", LocateOptions{true, true}));
    EXPECT_EQ(letters.fieldByName("number").asInteger(), 2);
}

// A bookmark stays usable across close and open because it is checked against the rows shown now.
// It is not valid while the dataset is closed, while a filter hides its row, or after the row is
// deleted.
TEST_P(DatasetTest, BookmarksSurviveAReopenWhileTheRowIsShown) {
    openAll();
    Dataset& letters = data.letters;
    ASSERT_TRUE(letters.locate("number", std::to_string(kDoneLetter)));
    Bookmark mark = letters.bookmark();
    letters.close();
    EXPECT_FALSE(letters.bookmarkValid(mark));
    letters.open();
    ASSERT_TRUE(letters.bookmarkValid(mark));
    letters.gotoBookmark(mark);
    EXPECT_EQ(letters.fieldByName("number").asInteger(), kDoneLetter);
    // Going to a bookmark is a move like any other, so the tasks follow to the letter it marks.
    EXPECT_EQ(data.tasks.recordCount(), 1);

    letters.setFilterText("[DONE] = false");
    EXPECT_FALSE(letters.bookmarkValid(mark));
    // Letter 3 is hidden by the filter. The refused jump throws and leaves the current row on
    // letter 1.
    EXPECT_THROW(letters.gotoBookmark(mark), DatabaseError);
    EXPECT_EQ(letters.fieldByName("number").asInteger(), 1);
    letters.setFilterText("");

    ASSERT_TRUE(letters.locate("number", std::to_string(kDoneLetter)));
    letters.deleteRecord();
    EXPECT_FALSE(letters.bookmarkValid(mark));
    // A bookmark that was never taken from a row is not valid either.
    EXPECT_FALSE(letters.bookmarkValid(Bookmark{}));
}

// Controls redraw from these events, so their order matters. The move gives Scrolled, edit()
// StateChanged, the new title RowChanged, and cancel() StateChanged and then RowChanged, because
// the old title is back.
TEST_P(DatasetTest, EventsForControls) {
    openAll();
    Dataset& letters = data.letters;
    std::vector<DatasetEvent> events;
    int id = letters.addListener([&](Dataset&, DatasetEvent event) { events.push_back(event); });
    letters.next();
    letters.edit();
    letters.fieldByName("title").setString("x");
    letters.cancel();
    letters.removeListener(id);
    // This move comes after the listener was removed, so it adds no event; it only brings the
    // dataset to the third letter.
    letters.next();
    EXPECT_THAT(events, ElementsAre(DatasetEvent::Scrolled, DatasetEvent::StateChanged, DatasetEvent::RowChanged,
                                    DatasetEvent::StateChanged, DatasetEvent::RowChanged));
    EXPECT_EQ(letters.fieldByName("title").asString(), "Третий");
}

// The unsaved row takes the place of the current one and pushes the rest down. With the second
// letter current it is shown at index 1, "Второй" moves to 2 and "Четвёртый" to 4, which makes
// five rows.
TEST_P(DatasetTest, DisplayRowsIncludeTheRowBeingInserted) {
    openAll();
    Dataset& letters = data.letters;
    letters.next();
    letters.insert();
    letters.fieldByName("title").setString("Вставка");
    int title = letters.fieldByName("title").index();
    ASSERT_EQ(letters.displayRowCount(), kLetters + 1);
    EXPECT_EQ(letters.displayCurrentRow(), 1);
    EXPECT_EQ(letters.displayValue(0, title), Value::text("Первый"));
    EXPECT_EQ(letters.displayValue(1, title), Value::text("Вставка"));
    EXPECT_EQ(letters.displayValue(2, title), Value::text("Второй"));
    EXPECT_EQ(letters.displayValue(4, title), Value::text("Четвёртый"));
    letters.cancel();
    EXPECT_EQ(letters.displayRowCount(), kLetters);
    // The row existed only on the display: after the cancel the table still has its four letters.
    EXPECT_EQ(stored(*other, "SELECT count(*) FROM letter"), "4");
}

// Runs every case above once per engine returned by testEngines() and ends its name with the
// engine's. PostgreSQL joins only when DOCREG_TEST_PG is set as the test program starts.
INSTANTIATE_TEST_SUITE_P(Engines, DatasetTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
