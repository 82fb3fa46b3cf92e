// How each engine tells a connection that the database changed: SQLite's data_version and its own change
// count, PostgreSQL's notifications on the connection's socket.
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <poll.h>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;

/// Whether `socket` turns readable within `milliseconds`.
bool readableWithin(int socket, int milliseconds) {
    // With one descriptor, poll returns 1 on an event, 0 when the time runs out and -1 on failure,
    // so a failed poll counts as not readable.
    pollfd watched{socket, POLLIN, 0};
    return poll(&watched, 1, milliseconds) == 1;
}

/// Two SQLite connections on a file with a table `item` whose inserts a trigger records in `audit`.
class SqliteChangeSignals : public ::testing::Test {
protected:
    void SetUp() override {
        desk = database.connect();
        other = database.connect();
        desk->execute("CREATE TABLE item (number INTEGER PRIMARY KEY, title TEXT)");
        desk->execute("CREATE TABLE audit (item INTEGER)");
        desk->execute(
            "CREATE TRIGGER item_audit AFTER INSERT ON item BEGIN INSERT INTO audit VALUES (NEW.number); END");
    }

    // Declared before the connections, so it is destroyed after them and they close while the
    // database still exists.
    TestDatabase database{Engine::Sqlite};
    std::unique_ptr<Connection> desk;
    std::unique_ptr<Connection> other;
};

// The number itself means nothing; only a difference between two reads on the same connection
// does, so the test compares for equality and never expects a given value.
TEST_F(SqliteChangeSignals, DataVersionMovesForOtherConnectionsCommitsOnly) {
    int64_t before = desk->dataVersion().value();
    insertRow(*desk, "item", "title", {Value::text("Своя запись")});
    EXPECT_EQ(desk->dataVersion(), before) << "the desk's own commit";

    other->beginTransaction();
    insertRow(*other, "item", "title", {Value::text("Чужая")});
    EXPECT_EQ(desk->dataVersion(), before) << "not committed yet";
    other->commit();
    int64_t after = desk->dataVersion().value();
    EXPECT_NE(after, before);
    EXPECT_EQ(desk->dataVersion(), after) << "nothing since";
}

TEST_F(SqliteChangeSignals, OwnChangeCountIncludesWhatTriggersChange) {
    // The statements of SetUp ran on this connection too, so the test measures from a starting
    // count and not from zero.
    int64_t before = desk->ownChangeCount().value();
    desk->execute("INSERT INTO item (title) VALUES ('a'), ('b')");
    EXPECT_EQ(desk->ownChangeCount().value() - before, 4) << "two rows and their two audit rows";
    // An update that matches no row adds nothing, and the other connection's insert, with its
    // audit row, counts on that connection alone.
    desk->execute("UPDATE item SET title = 'c' WHERE title = 'nothing'");
    insertRow(*other, "item", "title", {Value::text("Чужая")});
    EXPECT_EQ(desk->ownChangeCount().value() - before, 4) << "no row changed here since";
}

// The calls answer with false, -1 and an empty list and do not throw, so a caller can try them on
// either engine and fall back when listen returns false.
TEST_F(SqliteChangeSignals, NoNotifications) {
    EXPECT_FALSE(desk->listen("desk_channel"));
    EXPECT_EQ(desk->notificationSocket(), -1);
    EXPECT_THAT(desk->takeNotifications(), IsEmpty());
}

class PostgresNotifications : public PostgresOnlyTest {
protected:
    void SetUp() override {
        PostgresOnlyTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the code
        // below would go on to ask for a server.
        if (IsSkipped())
            return;
        database = std::make_unique<TestDatabase>(Engine::Postgres);
        desk = database->connect();
        other = database->connect();
    }

    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<Connection> desk;
    std::unique_ptr<Connection> other;
};

// PostgreSQL holds a notification back until the sending transaction commits, so a desk that hears
// of a change can already read it.
TEST_F(PostgresNotifications, ArriveOnTheSocketWhenTheSenderCommits) {
    EXPECT_EQ(desk->dataVersion(), std::nullopt);
    EXPECT_EQ(desk->ownChangeCount(), std::nullopt);
    ASSERT_TRUE(desk->listen("desk_channel"));
    int socket = desk->notificationSocket();
    ASSERT_GE(socket, 0);

    other->beginTransaction();
    other->execute("SELECT pg_notify('desk_channel', 'первое')");
    // Nobody listens on this channel; were it delivered as well, the single-element match below
    // would fail.
    other->execute("SELECT pg_notify('other_channel', 'не слушают')");
    EXPECT_FALSE(readableWithin(socket, 200)) << "nothing before the commit";
    other->commit();
    // The five seconds are only an upper limit, as poll returns once data arrives. The 200 ms
    // waits for silence are spent in full when the test passes.
    ASSERT_TRUE(readableWithin(socket, 5000));
    EXPECT_THAT(desk->takeNotifications(), ElementsAre(AllOf(Field(&Notification::channel, "desk_channel"),
                                                             Field(&Notification::payload, "первое"))));
    // Taking the notifications empties the list, so none is handled twice.
    EXPECT_THAT(desk->takeNotifications(), IsEmpty());

    other->beginTransaction();
    other->execute("SELECT pg_notify('desk_channel', 'отменено')");
    other->rollback();
    EXPECT_FALSE(readableWithin(socket, 200)) << "a rolled back transaction notifies no one";
}

TEST_F(PostgresNotifications, ThoseThatCameDuringAStatementAreKept) {
    ASSERT_TRUE(desk->listen("desk_channel"));
    other->execute("SELECT pg_notify('desk_channel', 'во время запроса')");
    // The desk runs statements of its own before it looks; libpq holds what arrived meanwhile.
    ASSERT_TRUE(readableWithin(desk->notificationSocket(), 5000));
    // Running a statement makes libpq read the socket, and the notification moves from there into
    // libpq's memory. Waiting on the socket again could then sleep through it, so after a
    // statement the notifications have to be taken before the next wait.
    desk->query("SELECT 1")->next();
    EXPECT_THAT(desk->takeNotifications(), ElementsAre(Field(&Notification::payload, "во время запроса")));
}

} // namespace
} // namespace docreg::test
