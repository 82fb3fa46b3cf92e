// Reopening and merging from the change log: what the clerk sees after any mix of this desk's and other desks'
// changes equals a fresh open of the database; a reopen reads only the rows the log names; the log's silences
// fall back to whole reads; a merge in place keeps the current row and leaves the row being edited alone.
#include "db/DatabaseError.h"
#include "store/ChangeLogSchema.h"
#include "store/ChangeLogTrim.h"
#include "store/SchemaUpgrade.h"
#include "store/Unit3.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/OlderSchema.h"
#include "tests/common/PageRows.h"
#include "tests/common/RecordingConnection.h"
#include "tests/common/SeedData.h"
#include "tests/common/ShownRows.h"

#include <gmock/gmock.h>

#include <array>
#include <functional>
#include <random>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The options are written first because the module connects while it is created, and that runs
// with the database's own directory as the working one. The same steps open the desk under test
// and the fresh desk it is compared with.
void openModule(TDM& dm, const TestDatabase& database) {
    database.writeOptions();
    WorkingDirectory cwd(database.dir());
    dm.DataModuleCreate();
}

/// Closes every dataset, details first, and opens them again in their order.
void reopenAll(TDM& dm) {
    std::vector<Dataset*> datasets = dm.tableDatasets();
    // The datasets come in opening order, masters before their details, so walking the list
    // backwards closes a detail while its master is still open.
    for (auto it = datasets.rbegin(); it != datasets.rend(); ++it)
        (*it)->close();
    for (Dataset* dataset : datasets)
        dataset->open();
}

/// The seed data set; this desk's data module, whose incoming register reads through a recording connection; a
/// second desk's connection.
class RefreshFromLogTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam());
        other = database->connect();
        openModule(dm, *database);
        // The wrapper needs the module's live connection, so it can be made only after the module
        // has opened.
        recording = std::make_unique<RecordingConnection>(*dm.ADOConnection1.connection());
        // Only this dataset is switched over. The statements counted in the tests are therefore
        // the incoming register's own, while reference lists and assignments go on reading through
        // the module's connection.
        dm.ADOTableVhod.setConnection(recording.get());
        recording->clear();
    }

    /// What a fresh open of the database shows in the incoming register under `filter`, and the assignments of
    /// document `current` (none when 0).
    std::pair<std::vector<std::string>, std::vector<std::string>> freshView(const std::string& filter,
                                                                            int64_t current) {
        // A second module on the same database has no earlier rows to bring up to date, so what it
        // shows comes from a first read and serves as the expected result.
        TDM fresh{pageRows()};
        openModule(fresh, *database);
        fresh.ADOTableVhod.setFilterText(filter);
        std::vector<std::string> assignments;
        // Moving to the document makes the assignments follow it, as they do on the desk under
        // test. The filter is already set, so a document it hides is not found and the assignments
        // stay empty.
        if (current && fresh.ADOTableVhod.locate("number", std::to_string(current)))
            assignments = shownRows(fresh.ADOTableVhodMakers);
        return {shownRows(fresh.ADOTableVhod), assignments};
    }

    int64_t currentDocument() {
        Dataset& vhod = dm.ADOTableVhod;
        return vhod.isEmpty() ? 0 : vhod.fieldByName("number").asInteger();
    }

    // A mismatch in the rows is fatal, but an ASSERT returns only from this helper. A caller that
    // must stop there has to ask HasFatalFailure afterwards.
    void expectSameAsAFreshOpen(const std::string& when) {
        SCOPED_TRACE(when);
        int64_t current = currentDocument();
        auto [rows, assignments] = freshView(dm.ADOTableVhod.filterText(), current);
        ASSERT_EQ(shownRows(dm.ADOTableVhod), rows);
        EXPECT_EQ(shownRows(dm.ADOTableVhodMakers), assignments);
    }

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> other;
    TDM dm{pageRows()};
    std::unique_ptr<RecordingConnection> recording;
};

// Each step makes one random change, brings the desk up to date by a reopen or a merge, and
// compares it with a fresh open. The state carries over between steps and seeds, so later steps
// meet mixes of earlier changes, filters and open transactions.
TEST_P(RefreshFromLogTest, RandomChangesFromTwoDesksLeaveWhatAFreshOpenShows) {
    Dataset& vhod = dm.ADOTableVhod;
    // This is the connection that the recording one wraps, so a transaction begun here also
    // encloses the register's own reads.
    Connection& mine = *dm.ADOConnection1.connection();
    auto third = database->connect(); ///< a desk whose transaction stays open across others' commits
    // One is added for each read inside a transaction that rolls back. Neither this count nor the
    // recorder is reset between seeds, so the two are compared over the whole run.
    int wholeReadsExpected = 0;
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // Gives 0 to n - 1. The C++ standard fixes the generator's output but not that of its
        // distributions, so taking the remainder keeps a seed's draws the same with any library.
        // An n of 0 would divide by zero, hence the empty checks before picking a row.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        // The numbers are read through the other desk, so the pick may be a document this desk has
        // not seen yet. Sorting them makes the same draw pick the same row, and 0 stands for an
        // empty table.
        auto anyDocument = [&] {
            auto rows = other->query("SELECT number FROM vhod ORDER BY number");
            std::vector<int64_t> numbers;
            while (rows->next())
                numbers.push_back(rows->integerAt(0));
            return numbers.empty() ? int64_t(0) : numbers[random() % numbers.size()];
        };
        auto anyAssignment = [&] {
            auto rows = other->query("SELECT number FROM VhodMakers ORDER BY number");
            std::vector<int64_t> numbers;
            while (rows->next())
                numbers.push_back(rows->integerAt(0));
            return numbers.empty() ? int64_t(0) : numbers[random() % numbers.size()];
        };
        // The flag is 0, 1 or NULL, so the filter on IsDo also meets documents where it was never
        // set.
        auto flag = [&] { return std::array<Value, 3>{Value::integer(0), Value::integer(1), Value()}[pick(3)]; };
        bool thirdOpen = false;
        for (int step = 0; step < 80; ++step) {
            int action = pick(16);
            std::string what = "step " + std::to_string(step) + ", action " + std::to_string(action);
            SCOPED_TRACE(what);
            switch (action) {
            case 0:
                insertRow(*other, "vhod", "tema, IsDo, id_source",
                          {Value::text("Чужой " + std::to_string(step)), flag(), Value::integer(1 + pick(3))});
                break;
            case 1:
                other->execute("UPDATE vhod SET tema = ? WHERE number = ?",
                               {Value::text("Правка " + std::to_string(step)), Value::integer(anyDocument())});
                break;
            case 2:
                // Under the filter of action 13 this can bring a row into view or take it out, so
                // a changed row may have to appear or vanish here.
                other->execute("UPDATE vhod SET IsDo = ? WHERE number = ?", {flag(), Value::integer(anyDocument())});
                break;
            case 3:
                // The document may be this desk's current one, in which case another row has to
                // become current and the assignments have to follow it.
                other->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(anyDocument())});
                break;
            case 4:
                insertRow(*other, "VhodMakers", "id_vhod, id_makers, IsDo",
                          {Value::integer(anyDocument()), Value::integer(1 + pick(3)), flag()});
                break;
            case 5:
                other->execute("UPDATE VhodMakers SET IsDo = ? WHERE number = ?",
                               {flag(), Value::integer(anyAssignment())});
                break;
            case 6:
                other->execute("DELETE FROM VhodMakers WHERE number = ?", {Value::integer(anyAssignment())});
                break;
            case 7:
                // What the register's lookups show changes without a register row changing.
                other->execute("UPDATE source SET name = ? WHERE number = ?",
                               {Value::text("Отправитель " + std::to_string(step)), Value::integer(1 + pick(2))});
                break;
            case 8:
                // Several statements in one transaction, or one that rolls back.
                other->beginTransaction();
                other->execute("UPDATE vhod SET tema = ? WHERE number = ?",
                               {Value::text("Вместе " + std::to_string(step)), Value::integer(anyDocument())});
                insertRow(*other, "vhod", "tema", {Value::text("Вместе, новый")});
                if (pick(2))
                    other->commit();
                else
                    other->rollback();
                break;
            case 9:
                // On the server, a transaction that began before others' commits and ends after this desk read.
                if (GetParam() == Engine::Postgres && !thirdOpen) {
                    // The first pass leaves the insert uncommitted and a later pass commits it.
                    // Its changes then come to light after newer ones this desk has already read,
                    // and a reader that remembered only the highest log entry seen would miss
                    // them. In a single-file database the open write would hold up the other desks
                    // instead.
                    third->beginTransaction();
                    insertRow(*third, "vhod", "tema", {Value::text("Начат раньше " + std::to_string(step))});
                    thirdOpen = true;
                } else if (thirdOpen) {
                    third->commit();
                    thirdOpen = false;
                }
                break;
            case 10:
                if (!vhod.isEmpty()) {
                    vhod.moveTo(pick(vhod.recordCount()));
                    vhod.edit();
                    vhod.fieldByName("tema").setString("Своя правка " + std::to_string(step));
                    // A refused save leaves the dataset in the edit state. Without the cancel, the
                    // next merge would pass over this row and the comparison would fail.
                    try {
                        vhod.post();
                    } catch (const DatabaseError&) {
                        // Another desk changed or deleted the row since this desk read it: refused, as it must be.
                        vhod.cancel();
                    }
                }
                break;
            case 11:
                vhod.insert();
                vhod.fieldByName("tema").setString("Свой " + std::to_string(step));
                // With the filter on, a new document marked done must not be shown, although this
                // desk has just saved it.
                vhod.fieldByName("IsDo").setBoolean(pick(2));
                vhod.post();
                break;
            case 12:
                if (!vhod.isEmpty()) {
                    vhod.moveTo(pick(vhod.recordCount()));
                    // Nothing is caught here: deleting a row that another desk has already changed
                    // or removed is expected to pass without an error, unlike saving one.
                    vhod.deleteRecord();
                }
                break;
            case 13:
                // The filter stays on until this action comes up again, and each comparison passes
                // it to the fresh open.
                vhod.setFilterText(vhod.filterText().empty() ? "[IsDO] = false" : "");
                break;
            case 14: {
                // This desk reads inside a transaction of its own that then rolls back.
                int64_t document = anyDocument();
                mine.beginTransaction();
                mine.execute("UPDATE vhod SET tema = 'Отменится' WHERE number = ?", {Value::integer(document)});
                // The reopen has to fall between the update and the rollback. The register then
                // holds a text the database never kept, and the rollback leaves no committed
                // change to point at the row, so the next update must find that out by itself.
                vhod.close();
                vhod.open();
                mine.rollback();
                ++wholeReadsExpected;
                break;
            }
            case 15:
                if (!dm.ADOTableVhodMakers.isEmpty()) {
                    Dataset& assignments = dm.ADOTableVhodMakers;
                    assignments.edit();
                    assignments.fieldByName("IsDo").setBoolean(true);
                    try {
                        assignments.post();
                    } catch (const DatabaseError&) {
                        assignments.cancel();
                    }
                }
                break;
            }
            // Either every dataset reopens, or the open ones merge what changed in place.
            if (pick(2)) {
                reopenAll(dm);
            } else {
                ASSERT_TRUE(dm.mergeOthersChanges());
            }
            if (HasFatalFailure())
                return;
            expectSameAsAFreshOpen(what);
            // Stops at the first step that differs, since the steps after it would only repeat the
            // same difference.
            if (HasFatalFailure())
                return;
        }
        // The flag starts as false for each seed, so a transaction left open here would be begun a
        // second time. Committing it also puts its row into the last comparison.
        if (thirdOpen)
            third->commit();
        reopenAll(dm);
        expectSameAsAFreshOpen("seed " + std::to_string(seed) + " at the end");
    }
    // The register read whole only where the log could not answer for it (a read inside a transaction that rolled
    // back); every other reopen read the rows the log named.
    EXPECT_LE(recording->countContaining("FROM vhod ORDER BY number"), wholeReadsExpected);
    // Keeps the check above from passing merely because little was read: of the 240 steps, more
    // than 50 must have led to a read by number.
    EXPECT_GT(recording->countContaining("FROM vhod WHERE number IN ("), 50);
}

TEST_P(RefreshFromLogTest, TheSaveReadsOnlyTheRowsTheLogNames) {
    Dataset& vhod = dm.ADOTableVhod;
    other->execute("UPDATE vhod SET tema = 'Правка соседа' WHERE number = ?", {Value::integer(kSingleOpen)});
    ASSERT_TRUE(vhod.locate("number", std::to_string(kDone)));
    vhod.edit();
    vhod.fieldByName("tema").setString("Своя правка");
    vhod.post();

    // The ORDER BY text marks a read of the whole register, and the IN text a read of named rows.
    EXPECT_EQ(recording->countContaining("FROM vhod ORDER BY number"), 0) << "no whole read";
    EXPECT_EQ(recording->countContaining("FROM vhod WHERE number IN (?, ?)"), 1)
        << "this desk's row and the other desk's, read together";
    // The save reopened the register, so the edited document is no longer current and the next
    // check has to locate its row.
    EXPECT_EQ(vhod.currentIndex(), 0) << "the reopen leaves the first row current";
    ASSERT_TRUE(vhod.locate("number", std::to_string(kSingleOpen)));
    EXPECT_EQ(vhod.fieldByName("tema").asString(), "Правка соседа");
    expectSameAsAFreshOpen("after the save");

    recording->clear();
    vhod.close();
    vhod.open();
    // This shorter text is part of both the whole read and the read by number, so a count of zero
    // rules out both.
    EXPECT_EQ(recording->countContaining("FROM vhod"), 0) << "nothing changed, nothing read";
}

// In each round a row is changed before the log is silenced. A reopen that trusted what is left of
// the log would go on showing the old text, and the whole read in one round is the starting point
// for the next.
TEST_P(RefreshFromLogTest, WhenTheLogCannotAnswerTheReopenReadsWhole) {
    Dataset& vhod = dm.ADOTableVhod;
    struct Silence {
        const char* name;
        std::function<void(Connection&)> cause;
    };
    const Silence silences[] = {
        {"the log started afresh", [](Connection& c) { restartChangeLog(c); }},
        {"the log trimmed past this desk",
         [](Connection& c) {
             // Dating the entries back to 2000 makes them old enough for the trim to remove,
             // including the one for the change this desk has not read.
             c.execute("UPDATE change_log SET changed_at = '2000-01-01 00:00:00'");
             trimChangeLog(c, 30);
         }},
        {"more rows changed than are worth reading one by one",
         [](Connection& c) {
             for (int i = 0; i < 80; ++i)
                 insertRow(c, "vhod", "tema", {Value::text("Пачка " + std::to_string(i))});
         }},
    };
    int round = 0;
    for (const Silence& silence : silences) {
        SCOPED_TRACE(silence.name);
        other->execute("UPDATE vhod SET tema = ? WHERE number = ?",
                       {Value::text("Не прочитано " + std::to_string(++round)), Value::integer(kMixed)});
        silence.cause(*other);
        recording->clear();
        vhod.close();
        vhod.open();
        EXPECT_EQ(recording->countContaining("FROM vhod ORDER BY number"), 1);
        expectSameAsAFreshOpen(silence.name);
    }
}

TEST_P(RefreshFromLogTest, ADatabaseWithoutTheLogIsRefusedUntilUpgraded) {
    // A database apart from the fixture's, with its own desk, because the fixture's already has
    // the log.
    TestDatabase older(GetParam());
    auto connection = createOlderDatabase(older);
    seedDocuments(*connection);
    TDM desk{pageRows()};
    EXPECT_THAT(thrownError([&] { openModule(desk, older); }).upgradeCommand(), HasSubstr("docreg-db upgrade"));
    // The refusal must not leave a half-opened module behind: the same desk is opened again after
    // the upgrade.
    EXPECT_FALSE(desk.ADOConnection1.connected());

    upgradeSchema(*connection);
    openModule(desk, older);
    for (int round = 0; round < 2; ++round) {
        connection->execute("UPDATE vhod SET tema = ? WHERE number = ?",
                            {Value::text("Раунд " + std::to_string(round)), Value::integer(kMixed)});
        desk.ADOTableVhod.close();
        desk.ADOTableVhod.open();
        // No locate is needed, as a reopen makes the first row current and kMixed is the first
        // document. The second round shows that the log is still followed after a reopen has used
        // it.
        EXPECT_EQ(desk.ADOTableVhod.fieldByName("tema").asString(), "Раунд " + std::to_string(round));
    }
}

/// What a listener heard: each event with the rows it named.
struct Heard {
    DatasetEvent event;
    int first;
    int count;
    bool operator==(const Heard&) const = default;
};

// GoogleTest finds this through the namespace of Heard. A removal of the first row prints as the
// event's number followed by "@0+1".
void PrintTo(const Heard& heard, std::ostream* out) {
    *out << static_cast<int>(heard.event) << "@" << heard.first << "+" << heard.count;
}

TEST_P(RefreshFromLogTest, AMergeInPlaceTellsOfEachRowAndKeepsTheCurrentOne) {
    Dataset& vhod = dm.ADOTableVhod;
    ASSERT_TRUE(vhod.locate("number", std::to_string(kDone)));
    std::vector<Heard> heard;
    int listener = vhod.addListener([&](Dataset& dataset, DatasetEvent event) {
        RowRange rows = dataset.eventRows();
        // Other events are noted with -1 and 0. They stay in the list, so an unexpected move of
        // the current row would make the match below fail.
        bool ranged = event == DatasetEvent::RowsAboutToBeInserted || event == DatasetEvent::RowsInserted ||
                      event == DatasetEvent::RowsAboutToBeRemoved || event == DatasetEvent::RowsRemoved ||
                      event == DatasetEvent::RowsChanged;
        heard.push_back({event, ranged ? rows.first : -1, ranged ? rows.count : 0});
    });

    // The seeded rows stand as kMixed, kSingleOpen, kDone, kUnassigned at 0 to 3. Once kMixed
    // goes, the edited row is at 0 and kDone at 1, and with three rows left the new one enters at
    // 3.
    other->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(kMixed)});
    other->execute("UPDATE vhod SET tema = 'Второй, правка' WHERE number = ?", {Value::integer(kSingleOpen)});
    int64_t added = insertRow(*other, "vhod", "tema", {Value::text("Пятый")});
    EXPECT_EQ(vhod.mergeChanges(), MergeOutcome::Changed);
    // The listener writes to a local list that is compared next, so it is removed before the later
    // merges add their own events.
    vhod.removeListener(listener);

    EXPECT_THAT(heard,
                ElementsAre(Heard{DatasetEvent::RowsAboutToBeRemoved, 0, 1}, Heard{DatasetEvent::RowsRemoved, 0, 1},
                            Heard{DatasetEvent::RowsChanged, 0, 1}, Heard{DatasetEvent::RowsAboutToBeInserted, 3, 1},
                            Heard{DatasetEvent::RowsInserted, 3, 1}))
        << "rows as they are after each event; the current row only moved up, which is no move";
    EXPECT_EQ(vhod.fieldByName("number").asInteger(), kDone);
    EXPECT_EQ(vhod.currentIndex(), 1);
    EXPECT_EQ(vhod.displayValue(3, vhod.findField("number").value()), Value::integer(added));
    expectSameAsAFreshOpen("after the merge");
    // The first merge moved this desk's place in the log forward, so the same entries are not
    // applied twice.
    EXPECT_EQ(vhod.mergeChanges(), MergeOutcome::Unchanged);

    // The current row itself deleted: the one after it takes its place, and the assignments follow.
    other->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(kDone)});
    EXPECT_EQ(vhod.mergeChanges(), MergeOutcome::Changed);
    EXPECT_EQ(vhod.fieldByName("number").asInteger(), kUnassigned);
    expectSameAsAFreshOpen("after the current row went");
}

TEST_P(RefreshFromLogTest, AMergeLeavesTheRowBeingEditedAndTakesItUpAfterwards) {
    Dataset& vhod = dm.ADOTableVhod;
    ASSERT_TRUE(vhod.locate("number", std::to_string(kSingleOpen)));
    vhod.edit();
    vhod.fieldByName("tema").setString("Набирается");
    other->execute("UPDATE vhod SET tema = 'Сосед' WHERE number IN (?, ?)",
                   {Value::integer(kSingleOpen), Value::integer(kDone)});

    // The result is Changed because of kDone alone; the row under the editor is passed over.
    EXPECT_EQ(vhod.mergeChanges(), MergeOutcome::Changed);
    EXPECT_EQ(vhod.state(), DatasetState::Edit);
    EXPECT_EQ(vhod.fieldByName("tema").asString(), "Набирается");
    int tema = vhod.findField("tema").value();
    EXPECT_EQ(vhod.shownValue(1, tema), Value::text("Второй")) << "the row under the editor is as it was read";
    EXPECT_EQ(vhod.shownValue(2, tema), Value::text("Сосед")) << "the next row shows the other desk's change";

    vhod.cancel();
    // Nothing new was written since the last merge, so this shows that the row passed over was
    // remembered and not lost with the log entries already read.
    EXPECT_EQ(vhod.mergeChanges(), MergeOutcome::Changed);
    EXPECT_EQ(vhod.fieldByName("tema").asString(), "Сосед") << "taken up once the edit ended";

    // A row being inserted has no place among rows that move: the merge waits for it.
    vhod.insert();
    insertRow(*other, "vhod", "tema", {Value::text("Пятый")});
    EXPECT_EQ(vhod.mergeChanges(), MergeOutcome::Deferred);
    // The extra row is the one being inserted here; the other desk's document is not among them
    // yet.
    EXPECT_EQ(vhod.displayRowCount(), kSeededDocuments + 1);
    vhod.cancel();
    EXPECT_EQ(vhod.mergeChanges(), MergeOutcome::Changed);
    expectSameAsAFreshOpen("after the insert ended");
}

TEST_P(RefreshFromLogTest, LookupsShowARenamedReferenceAfterAMerge) {
    Dataset& vhod = dm.ADOTableVhod;
    std::vector<Heard> heard;
    int listener = vhod.addListener([&](Dataset& dataset, DatasetEvent event) {
        if (event == DatasetEvent::RowsChanged)
            heard.push_back({event, dataset.eventRows().first, dataset.eventRows().count});
    });
    other->execute("UPDATE source SET name = 'ООО «Вектор-2»' WHERE number = 1");
    // The whole module merges here, because the rename reaches the register only through the list
    // of senders, which is a dataset of its own.
    EXPECT_TRUE(dm.mergeOthersChanges());
    vhod.removeListener(listener);
    EXPECT_EQ(vhod.fieldByName("Source").asString(), "ООО «Вектор-2»");
    // A rename is told as one change over the whole register, without working out which documents
    // use that sender.
    EXPECT_THAT(heard, ElementsAre(Heard{DatasetEvent::RowsChanged, 0, kSeededDocuments}));
    EXPECT_THAT(recording->statements(), IsEmpty()) << "the register's own rows did not change";
}

INSTANTIATE_TEST_SUITE_P(Engines, RefreshFromLogTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
