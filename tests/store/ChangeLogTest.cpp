// The change log: what its triggers write for every table, what the reader answers from it, the rules that keep
// a position safe on each engine, when it cannot answer, and trimming by age.
#include "store/ChangeLog.h"
#include "db/Text.h"
#include "store/ChangeLogSchema.h"
#include "store/ChangeLogTrim.h"
#include "store/Schema.h"
#include "store/SchemaUpgrade.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/OlderSchema.h"

#include <gmock/gmock.h>

#include <poll.h>

#include <chrono>
#include <functional>
#include <thread>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// One row of change_log without its seq, so a test can state what it expects without knowing the
// numbers. The table name is in the folded form the triggers store ("vhodmakers"), and the kind is
// I, U or D.
struct Entry {
    std::string table;
    int64_t key;
    std::string kind;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed matcher prints "U vhod 3"
// instead of the bytes of the struct.
void PrintTo(const Entry& entry, std::ostream* out) {
    *out << entry.kind << " " << entry.table << " " << entry.key;
}

// The bound is exclusive: pass the seq noted before a step to get that step's entries alone, or 0
// for the whole log.
std::vector<Entry> entriesAfter(Connection& connection, int64_t seq) {
    std::vector<Entry> entries;
    auto rows = connection.query("SELECT table_name, row_key, change_kind FROM change_log WHERE seq > ? ORDER BY seq",
                                 {Value::integer(seq)});
    while (rows->next())
        entries.push_back({std::string(rows->textAt(0)), rows->integerAt(1), std::string(rows->textAt(2))});
    return entries;
}

// Serves as a mark to read from. The fixture's three inserts are already logged, so the log has a
// newest entry from the start of each test.
int64_t newestSeq(Connection& connection) {
    return integerOf(connection, "SELECT max(seq) FROM change_log");
}

// Each call logs one "U" entry for the document, on whichever connection it is given, so a test
// picks the desk that makes the change.
void setSubject(Connection& connection, int64_t document, const std::string& subject) {
    connection.execute("UPDATE vhod SET tema = ? WHERE number = ?", {Value::text(subject), Value::integer(document)});
}

/// A reader's desk and another desk on a database with three incoming documents.
class ChangeLogFixture {
protected:
    // The documents are inserted last, through the other desk. Their "I" entries are therefore in
    // the log before a test takes its first position, and no test sees them as changes.
    void open(Engine engine) {
        database = std::make_unique<DocumentDatabase>(engine, DocumentDatabase::Contents::EmptyTables);
        desk = database->connect();
        other = database->connect();
        log = ChangeLog::forEngine(*desk);
        for (const char* subject : {"Первый", "Второй", "Третий"})
            documents.push_back(insertRow(*other, "vhod", "tema", {Value::text(subject)}));
    }

    /// The keys changed in `table` since `position`, which moves past them; a failure when the log cannot say.
    std::vector<int64_t> changedKeys(std::unique_ptr<ChangePosition>& position, const std::string& table = "vhod") {
        // No value means the log cannot say what changed, which differs from an empty key list:
        // that one means nothing changed.
        std::optional<TableChanges> changes = log->changesSince(*position, table);
        if (!changes) {
            ADD_FAILURE() << "the log gave no answer";
            return {};
        }
        // The position is replaced only after an answer, so the next call starts where this one
        // ended. A test that needs the same starting point twice calls changesSince itself.
        position = std::move(changes->position);
        return changes->keys;
    }

    /// On PostgreSQL the server's oldest running transaction, in any database, bounds what a position knows to be
    /// seen: this waits until every transaction older than the log's newest entry has ended (other tests' too).
    void waitForOlderTransactions() {
        if (database->engine() != Engine::Postgres)
            return;
        // A transaction left open elsewhere on the server would otherwise hang the run. The ASSERT
        // below leaves only this function; the calling test goes on with its failure recorded.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Every transaction numbered below the snapshot's xmin has ended. If the newest entry was
        // written by transaction 750 while 748 still runs, xmin is 748, the comparison gives 0 and
        // the loop waits; once 748 ends, xmin passes 750 and the loop stops.
        while (integerOf(*other, "SELECT (pg_snapshot_xmin(pg_current_snapshot()) > max(xact_id))::integer FROM "
                                 "change_log") == 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "a transaction on the test server never ends";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Declared first and so destroyed last: the log goes before the connection it was made from,
    // and both connections go before their database.
    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> desk;  ///< the reader's own connection
    std::unique_ptr<Connection> other; ///< another desk
    std::unique_ptr<ChangeLog> log;
    std::vector<int64_t> documents;
};

class ChangeLogTest : public ::testing::TestWithParam<Engine>, protected ChangeLogFixture {
protected:
    void SetUp() override { open(GetParam()); }
};

// DEFAULT VALUES lets the same statements run on every table of the schema, whatever its columns,
// so a table added to documentSchema() is covered without a change here.
TEST_P(ChangeLogTest, TriggersLogEveryRowOfEveryTable) {
    for (const TableDef& table : documentSchema()) {
        SCOPED_TRACE(table.name);
        std::string name = foldCase(table.name);
        int64_t from = newestSeq(*other);
        other->execute("INSERT INTO " + table.name + " DEFAULT VALUES");
        int64_t first = other->lastInsertId(table.name);
        other->execute("INSERT INTO " + table.name + " DEFAULT VALUES");
        int64_t second = other->lastInsertId(table.name);
        // One statement, two rows: an entry for each.
        other->execute("UPDATE " + table.name + " SET number = number WHERE number IN (?, ?)",
                       {Value::integer(first), Value::integer(second)});
        // A row given another number is gone under the old one.
        other->execute("UPDATE " + table.name + " SET number = ? WHERE number = ?",
                       {Value::integer(first + 1000), Value::integer(first)});
        // The row first inserted now carries the number first + 1000, so this removes both rows.
        // The offset also keeps the new number from colliding with second.
        other->execute("DELETE FROM " + table.name + " WHERE number IN (?, ?)",
                       {Value::integer(second), Value::integer(first + 1000)});
        // With rows 1 and 2, the renumbering alone gives D 1 and U 1001, which makes eight entries
        // in all. The order is left open because one statement may touch its rows in any order.
        EXPECT_THAT(entriesAfter(*other, from),
                    UnorderedElementsAre(Entry{name, first, "I"}, Entry{name, second, "I"}, Entry{name, first, "U"},
                                         Entry{name, second, "U"}, Entry{name, first, "D"},
                                         Entry{name, first + 1000, "U"}, Entry{name, second, "D"},
                                         Entry{name, first + 1000, "D"}));
    }
}

TEST_P(ChangeLogTest, DeletingADocumentLogsTheAssignmentsThatGoWithIt) {
    std::vector<int64_t> assignments;
    for (int i = 0; i < 2; ++i)
        assignments.push_back(insertRow(*other, "VhodMakers", "id_vhod", {Value::integer(documents[0])}));
    // Taken after the assignments are inserted, so that only the deletion and what it takes along
    // are compared.
    int64_t from = newestSeq(*other);
    other->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(documents[0])});
    EXPECT_THAT(entriesAfter(*other, from),
                UnorderedElementsAre(Entry{"vhod", documents[0], "D"}, Entry{"vhodmakers", assignments[0], "D"},
                                     Entry{"vhodmakers", assignments[1], "D"}));
}

// Document 1 is edited twice and named once, and the deleted document 2 is still named. Document 0
// is changed last yet expected first: the keys come in key order, not in the order of the changes.
TEST_P(ChangeLogTest, NamesTheChangedKeysOfOneTableOnce) {
    auto position = log->position();
    ASSERT_TRUE(position);
    int64_t added = insertRow(*other, "vhod", "tema", {Value::text("Четвёртый")});
    setSubject(*other, documents[1], "Второй, правка");
    setSubject(*other, documents[1], "Второй, ещё правка");
    other->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(documents[2])});
    int64_t outgoing = insertRow(*other, "vihod", "tema", {Value::text("Ответ")});
    setSubject(*desk, documents[0], "Своя правка");

    // Asked without moving the position, so that the vhod question below still starts from the
    // same point.
    std::optional<TableChanges> outgoingChanges = log->changesSince(*position, "VIHOD");
    ASSERT_TRUE(outgoingChanges);
    EXPECT_THAT(outgoingChanges->keys, ElementsAre(outgoing)) << "table names match without regard to case";
    EXPECT_THAT(changedKeys(position), ElementsAre(documents[0], documents[1], documents[2], added));

    EXPECT_THAT(changedKeys(position), IsEmpty()) << "nothing since";
    setSubject(*other, documents[1], "Второй, третья правка");
    EXPECT_THAT(changedKeys(position), ElementsAre(documents[1]));
    setSubject(*desk, documents[0], "Своя вторая правка");
    EXPECT_THAT(changedKeys(position), ElementsAre(documents[0])) << "the desk's own change";
}

// The desk reads its own uncommitted entry, so the position it gets back rests on a log row that a
// rollback removes. After a commit that position must answer; after a rollback it must refuse.
TEST_P(ChangeLogTest, APositionTakenInsideATransactionStandsOnlyIfItCommits) {
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        auto position = log->position();
        desk->beginTransaction();
        setSubject(*desk, documents[0], commit ? "Сохранено" : "Отменено");
        std::optional<TableChanges> inside = log->changesSince(*position, "vhod");
        ASSERT_TRUE(inside);
        EXPECT_THAT(inside->keys, ElementsAre(documents[0]));
        if (commit)
            desk->commit();
        else
            desk->rollback();
        // After a rollback the snapshot holds a change the database never kept: only a whole read mends that.
        EXPECT_EQ(log->changesSince(*inside->position, "vhod").has_value(), commit);
    }
}

// One way for the log to lose what a reader's position relies on. newestSeen is the seq of the
// last entry the reader has read.
struct Mishap {
    const char* name;
    std::function<void(Connection& other, int64_t newestSeen)> happen;
};

TEST_P(ChangeLogTest, CannotAnswerOnceTheLogNoLongerCoversThePosition) {
    const Mishap mishaps[] = {
        {"started afresh, as a copy does", [](Connection& other, int64_t) { restartChangeLog(other); }},
        {"trimmed past the position",
         [](Connection& other, int64_t) {
             // Every entry is made old, so the trim takes all but the newest. What is left is the
             // unread change; the entry the position stands on is gone.
             other.execute("UPDATE change_log SET changed_at = '2000-01-01 00:00:00'");
             trimChangeLog(other, 30);
         }},
        {"restored from before the position, then written again",
         [](Connection& other, int64_t newestSeen) {
             // If newestSeen is 5, entries 5 and 6 go and the insert below is logged as 5 again.
             // The number the reader remembers exists once more but belongs to another change, so
             // comparing numbers alone would not notice.
             other.execute("DELETE FROM change_log WHERE seq >= ?", {Value::integer(newestSeen)});
             // A restored server's sequence starts where the backup's stood; SQLite gives the number again itself.
             if (other.dialect() == SqlDialect::Postgres)
                 other.execute("ALTER TABLE change_log ALTER COLUMN seq RESTART WITH " + std::to_string(newestSeen));
             // The new entry is for another table, so a reader that was fooled would report no
             // change in vhod and miss the lost edit.
             other.execute("INSERT INTO nosit (name) VALUES ('После восстановления')");
         }},
    };
    for (const Mishap& mishap : mishaps) {
        SCOPED_TRACE(mishap.name);
        // Without this wait, a transaction running elsewhere on a PostgreSQL server could hold
        // back what the position knows to be seen, and the outcome would depend on other tests.
        waitForOlderTransactions();
        auto position = log->position();
        setSubject(*other, documents[0], "Прочитано");
        ASSERT_THAT(changedKeys(position), ElementsAre(documents[0]));
        // Read between the two edits: the first is behind the position, the second is still unread
        // when the mishap strikes.
        int64_t newestSeen = newestSeq(*desk);
        setSubject(*other, documents[1], "Не прочитано");
        mishap.happen(*other, newestSeen);
        // An empty or partial list would be wrong here, since the unread edit can no longer be
        // told reliably. No answer makes the caller read everything again.
        EXPECT_FALSE(log->changesSince(*position, "vhod").has_value());
        // A position taken afresh answers again.
        waitForOlderTransactions();
        position = log->position();
        setSubject(*other, documents[2], "После");
        EXPECT_THAT(changedKeys(position), ElementsAre(documents[2]));
    }
}

// Neither call may let the database's error about the missing tables escape: the reader gets an
// empty optional and a null position.
TEST_P(ChangeLogTest, ALogThatIsGoneGivesNoAnswer) {
    auto position = log->position();
    other->execute("DROP TABLE change_log_state");
    other->execute("DROP TABLE change_log");
    EXPECT_FALSE(log->changesSince(*position, "vhod").has_value());
    EXPECT_EQ(log->position(), nullptr);
}

TEST_P(ChangeLogTest, TrimmingKeepsTheRecentEntriesAndTheNewest) {
    int64_t old = newestSeq(*other);
    setSubject(*other, documents[0], "Недавняя правка");
    int64_t recent = newestSeq(*other);
    // Back-dates the fixture's three entries only; the edit just made keeps its real time and
    // falls within the 30 days.
    other->execute("UPDATE change_log SET changed_at = '2000-01-01 00:00:00' WHERE seq <= ?", {Value::integer(old)});
    int64_t entries = integerOf(*other, "SELECT count(*) FROM change_log");
    waitForOlderTransactions();
    auto position = log->position();

    // The return value is the number of entries removed: three of the four here.
    EXPECT_EQ(trimChangeLog(*other, 30), entries - 1);
    EXPECT_EQ(integerOf(*other, "SELECT min(seq) FROM change_log"), recent);
    setSubject(*other, documents[1], "После очистки");
    EXPECT_THAT(changedKeys(position), ElementsAre(documents[1])) << "a position after the trimmed entries stands";

    other->execute("UPDATE change_log SET changed_at = '2000-01-01 00:00:00'");
    int64_t newest = newestSeq(*other);
    // Two entries are left and both are past the limit, yet only one goes: the newest stays even
    // with 0 days to keep.
    EXPECT_EQ(trimChangeLog(*other, 0), 1);
    EXPECT_THAT(entriesAfter(*other, 0), ElementsAre(Entry{"vhod", documents[1], "U"}));
    EXPECT_EQ(newestSeq(*other), newest);
    EXPECT_EQ(errorMessage([&] { trimChangeLog(*other, -1); }), "The number of days to keep cannot be negative.");
}

// Works on a database of its own, apart from the fixture's. The same ChangeLog object is used
// before and after the upgrade, so a missing log must not be remembered as a lasting answer.
TEST_P(ChangeLogTest, AnOlderDatabaseHasNoPositionUntilUpgraded) {
    TestDatabase older(GetParam());
    std::unique_ptr<Connection> connection = createOlderDatabase(older);
    std::unique_ptr<ChangeLog> olderLog = ChangeLog::forEngine(*connection);
    EXPECT_EQ(olderLog->position(), nullptr);
    EXPECT_FALSE(hasChangeLog(*connection));
    EXPECT_EQ(errorMessage([&] { trimChangeLog(*connection, 30); }),
              "The database keeps no change log; docreg-db upgrade adds it.");

    upgradeSchema(*connection);
    EXPECT_TRUE(hasChangeLog(*connection));
    auto position = olderLog->position();
    ASSERT_NE(position, nullptr) << "asked again until the database has it";
    int64_t document = insertRow(*connection, "vhod", "tema", {Value::text("После")});
    std::optional<TableChanges> changes = olderLog->changesSince(*position, "vhod");
    ASSERT_TRUE(changes);
    EXPECT_THAT(changes->keys, ElementsAre(document));
}

INSTANTIATE_TEST_SUITE_P(Engines, ChangeLogTest, ::testing::ValuesIn(testEngines()), engineTestName);

// These tests rely on overlapping write transactions and on LISTEN/NOTIFY, which SQLite does not
// offer.
class PostgresChangeLogTest : public PostgresOnlyTest, protected ChangeLogFixture {
protected:
    void SetUp() override {
        PostgresOnlyTest::SetUp();
        // A skip in the base SetUp returns from that function only, so without this check the
        // fixture would go on to open a PostgreSQL database.
        if (IsSkipped())
            return;
        open(Engine::Postgres);
    }

    // Meant for a document that has been inserted and not touched since: it then has a single
    // entry, and the query gives one number.
    int64_t entrySeq(int64_t document) {
        return integerOf(*other, "SELECT seq FROM change_log WHERE table_name = 'vhod' AND row_key = ?",
                         {Value::integer(document)});
    }

    /// The payloads of the change log notifications that reach `listener` within a short wait.
    static std::vector<std::string> notifiedTables(Connection& listener) {
        std::vector<std::string> tables;
        pollfd watched{listener.notificationSocket(), POLLIN, 0};
        // Waits up to 5 seconds for the first payload, then ends after 300 ms of quiet, so that a
        // surplus notification still gets caught. A timeout or an error makes poll return
        // something other than 1.
        while (poll(&watched, 1, tables.empty() ? 5000 : 300) == 1) {
            std::vector<Notification> notifications = listener.takeNotifications();
            for (const Notification& notification : notifications)
                if (notification.channel == kChangeLogChannel)
                    tables.push_back(notification.payload);
            // A socket can stay readable with nothing to take, as when the server closes the
            // connection; without this the loop would spin.
            if (notifications.empty())
                break;
        }
        return tables;
    }
};

// An entry gets its seq when it is written, not when it commits. Say the early one gets 4 and the
// late one 5: a reader that remembered only "read up to 5" would never see 4 once it commits.
TEST_F(PostgresChangeLogTest, AnEntryThatCommitsAfterALaterOneIsNotLost) {
    auto position = log->position();
    auto early = database->connect();
    early->beginTransaction();
    int64_t earlyDocument = insertRow(*early, "vhod", "tema", {Value::text("Начат раньше")});
    int64_t lateDocument = insertRow(*other, "vhod", "tema", {Value::text("Сохранён раньше")});
    EXPECT_THAT(changedKeys(position), ElementsAre(lateDocument));

    early->commit();
    // Guards the test itself: if the numbers came the other way round, the checks would pass
    // without proving anything.
    ASSERT_LT(entrySeq(earlyDocument), entrySeq(lateDocument)) << "the trap: the earlier number commits later";
    // Only the early document is named; the late one, though its number is higher, was already
    // reported and is not repeated.
    EXPECT_THAT(changedKeys(position), ElementsAre(earlyDocument));
    EXPECT_THAT(changedKeys(position), IsEmpty());
}

TEST_F(PostgresChangeLogTest, NotifiesOncePerTableAndTransaction) {
    // Must come before the changes, because PostgreSQL delivers a notification only to sessions
    // already listening when it is sent.
    ASSERT_TRUE(desk->listen(kChangeLogChannel));
    // Fifty rows in one transaction must give one payload. PostgreSQL merges notifications with
    // the same channel and payload within a transaction.
    other->execute("INSERT INTO vhod (tema) SELECT 'Документ ' || i FROM generate_series(1, 50) i");
    EXPECT_THAT(notifiedTables(*desk), ElementsAre("vhod"));

    other->beginTransaction();
    other->execute("UPDATE vhod SET IsDo = true");
    other->execute("UPDATE vhod SET IsDo = false");
    insertRow(*other, "VhodMakers", "id_vhod", {Value::integer(documents[0])});
    other->commit();
    // Two updates of vhod and one insert into VhodMakers arrive at the commit as one payload per
    // table, in folded names.
    EXPECT_THAT(notifiedTables(*desk), UnorderedElementsAre("vhod", "vhodmakers"));
}

} // namespace
} // namespace docreg::test
