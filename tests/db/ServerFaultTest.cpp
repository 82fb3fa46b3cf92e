// A server session's bounds and its recovery: a lock waited out, a statement past its bound, a server that stops
// answering, a session ended from outside, a server restarted; after each the next call works again.
#include "db/ConnectionFactory.h"
#include "db/DatabaseError.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/PrivateCluster.h"
#include "tests/common/SecondsSince.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace docreg::test {
namespace {

/// The kind of the error `action` throws, with the seconds it took to throw.
template <typename Action>
std::pair<DatabaseErrorKind, double> failureAndSeconds(Action&& action) {
    auto start = Clock::now();
    DatabaseError error = thrownError(action);
    return {error.kind(), secondsSince(start)};
}

using ServerSessionTest = ServerItemTest;

TEST_F(ServerSessionTest, ARowLockHeldElsewhereIsWaitedForFiveSecondsThenTheSameCallSucceeds) {
    auto desk = openConnection(database->connectionString(), SessionLimits::interactive());
    other->beginTransaction();
    ASSERT_TRUE(other->lockRow("item", "number", Value::integer(1)));

    auto [kind, seconds] = failureAndSeconds([&] { desk->execute("UPDATE item SET amount = 2 WHERE number = 1"); });
    EXPECT_EQ(kind, DatabaseErrorKind::LockWait);
    EXPECT_GE(seconds, 4.9);
    EXPECT_LT(seconds, 8.0);
    std::printf("the lock was waited for %.2f s\n", seconds);
    EXPECT_FALSE(desk->inTransaction());

    other->rollback();
    EXPECT_EQ(desk->execute("UPDATE item SET amount = 2 WHERE number = 1"), 1);
    EXPECT_EQ(integerOf(*other, "SELECT amount FROM item"), 2);
}

TEST_F(ServerSessionTest, TheConnectionStringsBoundsTakeThePlaceOfTheProgramsOwn) {
    auto desk = openConnection(database->connectionString() + ";Command Timeout=1;Lock Timeout=0",
                               SessionLimits::interactive());
    auto [kind, seconds] = failureAndSeconds([&] { desk->query("SELECT pg_sleep(4)"); });
    EXPECT_EQ(kind, DatabaseErrorKind::StatementTimeout);
    EXPECT_LT(seconds, 3.0);
    // Lock Timeout=0 is no bound for a lock: only the statement's bound ends the wait.
    other->beginTransaction();
    other->lockRow("item", "number", Value::integer(1));
    EXPECT_EQ(failureAndSeconds([&] { desk->execute("UPDATE item SET amount = 3"); }).first,
              DatabaseErrorKind::StatementTimeout);
    other->rollback();
    EXPECT_EQ(integerOf(*desk, "SELECT amount FROM item"), 1);

    EXPECT_THAT(errorMessage([&] { openConnection(database->connectionString() + ";Command Timeout=soon"); }),
                ::testing::HasSubstr("\"Command Timeout\" must be a number of seconds"));
}

TEST_F(ServerSessionTest, ASessionEndedFromOutsideConnectsAgainAtTheNextCall) {
    auto desk = openConnection(database->connectionString(), SessionLimits::interactive());
    ASSERT_TRUE(desk->listen("item_changes"));
    int64_t pid = integerOf(*desk, "SELECT pg_backend_pid()");
    integerOf(*other, "SELECT count(*) FROM (SELECT pg_terminate_backend(?)) t", {Value::integer(pid)});

    EXPECT_EQ(thrownError([&] { desk->query("SELECT 1"); }).kind(), DatabaseErrorKind::ConnectionLost);
    EXPECT_EQ(desk->reconnections(), 0);
    EXPECT_EQ(integerOf(*desk, "SELECT amount FROM item"), 1);
    EXPECT_EQ(desk->reconnections(), 1);
    EXPECT_NE(integerOf(*desk, "SELECT pg_backend_pid()"), pid);
    // The new session listens as the old one did.
    other->execute("NOTIFY item_changes, 'after'");
    integerOf(*desk, "SELECT 1");
    auto notifications = desk->takeNotifications();
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].payload, "after");
}

TEST_F(ServerSessionTest, ATransactionLostWithItsSessionIsNeverCarriedIntoTheNewOne) {
    auto desk = openConnection(database->connectionString(), SessionLimits::interactive());
    desk->beginTransaction();
    desk->execute("UPDATE item SET amount = 5");
    int64_t pid = integerOf(*desk, "SELECT pg_backend_pid()");
    integerOf(*other, "SELECT count(*) FROM (SELECT pg_terminate_backend(?)) t", {Value::integer(pid)});

    EXPECT_EQ(thrownError([&] { desk->execute("UPDATE item SET amount = 6"); }).kind(),
              DatabaseErrorKind::ConnectionLost);
    // Until the caller rolls back, no statement runs outside the transaction it thinks it is in.
    EXPECT_TRUE(desk->inTransaction());
    EXPECT_EQ(thrownError([&] { desk->commit(); }).kind(), DatabaseErrorKind::ConnectionLost);
    desk->rollback();
    EXPECT_FALSE(desk->inTransaction());
    EXPECT_EQ(integerOf(*desk, "SELECT amount FROM item"), 1);
}

class PrivateClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrivateCluster::available())
            GTEST_SKIP() << "no PostgreSQL server programs on this machine";
        cluster = std::make_unique<PrivateCluster>();
        auto setup = openConnection(cluster->connectionString());
        setup->execute("CREATE TABLE item (number serial PRIMARY KEY, amount integer)");
        setup->execute("INSERT INTO item (amount) VALUES (1)");
    }

    std::unique_ptr<PrivateCluster> cluster;
};

TEST_F(PrivateClusterTest, AStoppedServerIsNoticedWithinThirtySecondsAndTheDeskGoesOnWhenItAnswersAgain) {
    auto desk = openConnection(cluster->connectionString(), SessionLimits::interactive());
    ASSERT_EQ(integerOf(*desk, "SELECT amount FROM item"), 1);
    cluster->suspend();
    auto [kind, seconds] = failureAndSeconds([&] { desk->execute("UPDATE item SET amount = 2"); });
    EXPECT_EQ(kind, DatabaseErrorKind::ConnectionLost);
    EXPECT_GE(seconds, SessionLimits::interactive().statementSeconds);
    EXPECT_LT(seconds, 30.0);
    std::printf("the stopped server was noticed after %.2f s\n", seconds);
    cluster->resume();

    // The desk goes on in a new session. The UPDATE that got no answer still ran once the server went on: a call
    // that found the server gone cannot tell whether it was done, only a read afterwards can.
    EXPECT_EQ(integerOf(*desk, "SELECT count(*) FROM item"), 1);
    EXPECT_EQ(desk->reconnections(), 1);
    auto until = Clock::now() + std::chrono::seconds(10);
    while (integerOf(*desk, "SELECT amount FROM item") != 2 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(integerOf(*desk, "SELECT amount FROM item"), 2);
}

TEST_F(PrivateClusterTest, ARestartedServerIsConnectedToAgainAtTheNextCall) {
    auto desk = openConnection(cluster->connectionString(), SessionLimits::interactive());
    ASSERT_EQ(integerOf(*desk, "SELECT amount FROM item"), 1);
    cluster->stop();
    EXPECT_EQ(thrownError([&] { desk->query("SELECT 1"); }).kind(), DatabaseErrorKind::ConnectionLost);
    // Down: each call says so, in the same kind, at once.
    auto [kind, seconds] = failureAndSeconds([&] { desk->query("SELECT 1"); });
    EXPECT_EQ(kind, DatabaseErrorKind::ConnectionLost);
    EXPECT_LT(seconds, 2.0);
    cluster->start();
    EXPECT_EQ(desk->execute("UPDATE item SET amount = 7"), 1);
    EXPECT_EQ(desk->reconnections(), 1);
}

} // namespace
} // namespace docreg::test
