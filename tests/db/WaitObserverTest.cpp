// Waits told to the wait observer: another connection's lock on a SQLite file; on a server, a connect to a port that
// never answers, a row lock held at another seat, a stopped server at a statement, at a reconnect and in the middle
// of a streamed read. Each ends within its bound, or at once when the observer cancels, and the desk goes on once the
// lock is let go or the server answers again.
#include "db/ConnectionFactory.h"
#include "db/DatabaseError.h"
#include "db/SqliteConnection.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/PrivateCluster.h"
#include "tests/common/RecordingObserver.h"
#include "tests/common/SecondsSince.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

namespace docreg::test {
namespace {

using std::chrono::milliseconds;

/// A port on the loopback address whose kernel takes connections that nobody ever reads or answers.
class SilentPort {
public:
    // The address leaves sin_port at zero, so the kernel picks a free port at bind and test runs
    // side by side do not collide.
    SilentPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The order matters: getsockname can tell the port only once bind has chosen it, and it
        // overwrites `address` with the answer. After listen the kernel completes handshakes by
        // itself, so a client's TCP connect succeeds although accept is never called, and the
        // client then waits for a reply to its first message.
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(socket_, 16) != 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no listening socket on the loopback address");
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(socket_); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    // Timeout=2 is the bound that the silent-port test measures, so its limits of 1.9 and 3.0
    // seconds and the "within 2 seconds" in the message depend on it.
    std::string connectionString() const {
        return "Provider=PostgreSQL;Server=127.0.0.1;Port=" + std::to_string(port_) +
               ";User ID=desk;Database=docreg;Timeout=2";
    }

private:
    int socket_;
    int port_ = 0;
};

TEST(FileLockWaitTest, AWriteWaitsForAnotherConnectionsLockUntilItsBoundOrUntilTheObserverCancels) {
    TestDatabase database(Engine::Sqlite);
    auto other = database.connect();
    other->execute("CREATE TABLE item (number INTEGER PRIMARY KEY, amount INTEGER)");
    other->execute("INSERT INTO item (amount) VALUES (1)");
    RecordingObserver observer;
    // The desk holds on to the observer's address, so the observer is declared first and outlives
    // it.
    auto desk = openConnection(database.connectionString(), SessionLimits::interactive(), &observer);
    // No statement follows the begin, so the test relies on beginTransaction itself taking the
    // lock that keeps the desk from writing.
    other->beginTransaction();

    auto start = Clock::now();
    DatabaseError bounded = thrownError([&] { desk->execute("UPDATE item SET amount = 2"); });
    double seconds = secondsSince(start);
    EXPECT_THAT(bounded.what(), ::testing::HasSubstr("database is locked"));
    EXPECT_GE(seconds, SqliteConnection::kBusyTimeoutMs / 1000.0 - 0.05);
    EXPECT_LT(seconds, SqliteConnection::kBusyTimeoutMs / 1000.0 + 1.0);
    EXPECT_EQ(observer.causes, std::set<WaitCause>{WaitCause::FileLock});
    EXPECT_GT(observer.ticks, 100) << "asked at every short sleep";
    // One wait, one end, however many ticks it had. The observer is shared by the later steps, so
    // its count goes on to 2 after the cancelled write.
    EXPECT_EQ(observer.ended, 1);

    observer.cancelAfter = milliseconds(300);
    start = Clock::now();
    DatabaseError cancelled = thrownError([&] { desk->execute("UPDATE item SET amount = 3"); });
    seconds = secondsSince(start);
    EXPECT_EQ(cancelled.kind(), DatabaseErrorKind::Cancelled);
    // A definite false, not an empty optional: a write that never got the file's lock cannot have
    // changed it. The stopped-server test expects the empty one, where the outcome is unknown.
    EXPECT_EQ(cancelled.saveReachedDatabase(), std::optional<bool>(false));
    EXPECT_GE(seconds, 0.3);
    EXPECT_LT(seconds, 0.5);
    EXPECT_EQ(observer.ended, 2);

    // Let go within the wait: the write takes the lock soon after, and succeeds.
    observer.cancelAfter = milliseconds::zero();
    // While this thread sleeps and rolls back, the main thread uses only `desk`; `other` is
    // touched again there only after the join.
    std::thread release([&] {
        std::this_thread::sleep_for(milliseconds(200));
        other->rollback();
    });
    start = Clock::now();
    EXPECT_EQ(desk->execute("UPDATE item SET amount = 4"), 1);
    seconds = secondsSince(start);
    release.join();
    EXPECT_GE(seconds, 0.2);
    EXPECT_LT(seconds, 0.35) << "taken within a short sleep of the release";
    // Read through the other connection, 4 shows that the write was committed and not merely
    // visible to the desk.
    EXPECT_EQ(integerOf(*other, "SELECT amount FROM item"), 4);
}

TEST(FileLockWaitTest, ATransactionBegunWithAShortWaitGivesUpWithinItAndLeavesTheUsualWaitInPlace) {
    TestDatabase database(Engine::Sqlite);
    auto other = database.connect();
    other->execute("CREATE TABLE item (number INTEGER PRIMARY KEY, amount INTEGER)");
    // No observer is given here, so only the time limits can end the waits of this desk.
    auto desk = openConnection(database.connectionString(), SessionLimits::interactive());
    other->beginTransaction();

    auto start = Clock::now();
    DatabaseError refused = thrownError([&] { desk->beginTransactionWaitingAtMost(milliseconds(200)); });
    double seconds = secondsSince(start);
    EXPECT_THAT(refused.what(), ::testing::HasSubstr("database is locked"));
    EXPECT_GE(seconds, 0.2);
    EXPECT_LT(seconds, 1.0);
    // A refused begin must not leave the desk believing it is in a transaction, or the INSERT
    // below would become part of one instead of committing by itself.
    EXPECT_FALSE(desk->inTransaction());

    // A lock held longer than the short wait but within the usual one is waited for again.
    std::thread release([&] {
        // 600 ms is three times the short wait: had the 200 ms stayed in force, the INSERT below
        // would give up at about 0.2 s and throw instead of returning 1.
        std::this_thread::sleep_for(milliseconds(600));
        other->rollback();
    });
    start = Clock::now();
    EXPECT_EQ(desk->execute("INSERT INTO item (amount) VALUES (1)"), 1);
    seconds = secondsSince(start);
    release.join();
    EXPECT_GE(seconds, 0.6);

    // With the lock free the same call succeeds, so the refusal above came from the lock and not
    // from the call itself.
    desk->beginTransactionWaitingAtMost(milliseconds(200));
    EXPECT_TRUE(desk->inTransaction());
    desk->rollback();
}

TEST(SilentServerTest, AConnectToAPortThatNeverAnswersEndsWithinItsBoundOrAtOnceWhenCancelled) {
    SilentPort port;
    RecordingObserver patient;
    auto start = Clock::now();
    // Empty session limits leave the connection string's Timeout as the bound under test.
    DatabaseError bounded = thrownError([&] { openConnection(port.connectionString(), {}, &patient); });
    double seconds = secondsSince(start);
    EXPECT_EQ(bounded.kind(), DatabaseErrorKind::Failure);
    EXPECT_THAT(bounded.what(), ::testing::HasSubstr("did not take the connection within 2 seconds"));
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 3.0);
    std::printf("the connect to a silent port ended after %.2f s\n", seconds);
    EXPECT_EQ(patient.causes, std::set<WaitCause>{WaitCause::Connect});
    // More than 20 ticks in a wait of about two seconds means the observer was asked at least
    // every 0.1 to 0.15 s on average.
    EXPECT_GT(patient.ticks, 20) << "asked about every tick, not once at the end";
    EXPECT_EQ(patient.ended, 1);

    // A fresh observer, so that its count of ended waits starts from nothing and the first
    // attempt's ticks do not mix in.
    RecordingObserver cancelling;
    cancelling.cancelAfter = milliseconds(500);
    start = Clock::now();
    DatabaseError cancelled = thrownError([&] { openConnection(port.connectionString(), {}, &cancelling); });
    seconds = secondsSince(start);
    EXPECT_EQ(cancelled.kind(), DatabaseErrorKind::Cancelled);
    EXPECT_GE(seconds, 0.5);
    // Well under the two seconds of Timeout, so it was the cancel that ended the wait and not the
    // bound.
    EXPECT_LT(seconds, 0.8);
    std::printf("the connect cancelled at 0.5 s ended after %.3f s\n", seconds);
    EXPECT_EQ(cancelling.ended, 1);
}

using ServerLockWaitTest = ServerItemTest;

TEST_F(ServerLockWaitTest, ACancelledLockWaitEndsTheStatementOnTheServerAndTheSessionGoesOn) {
    RecordingObserver observer;
    observer.cancelAfter = milliseconds(600);
    auto desk = openConnection(database->connectionString(), SessionLimits::interactive(), &observer);
    other->beginTransaction();
    // PostgreSQL keeps a row lock until its transaction ends, so the lock needs the begin above
    // and holds until the rollback below. Without it the desk's UPDATE would succeed at once and
    // there would be no wait to cancel.
    ASSERT_TRUE(other->lockRow("item", "number", Value::integer(1)));

    auto start = Clock::now();
    DatabaseError error = thrownError([&] { desk->execute("UPDATE item SET amount = 2 WHERE number = 1"); });
    double seconds = secondsSince(start);
    EXPECT_EQ(error.kind(), DatabaseErrorKind::Cancelled);
    EXPECT_EQ(error.saveReachedDatabase(), std::optional<bool>(false)) << "the server confirmed the cancel";
    EXPECT_GE(seconds, 0.6);
    EXPECT_LT(seconds, 1.0);
    // A row lock held at another seat shows up at the client only as a server that has not
    // answered yet, hence ServerAnswer and not a cause of its own as with the SQLite file.
    EXPECT_EQ(observer.causes, std::set<WaitCause>{WaitCause::ServerAnswer});
    EXPECT_EQ(observer.ended, 1);

    other->rollback();
    // Checked after the lock is gone: had the cancelled UPDATE still been queued on the server, it
    // could now go through and turn the 1 into a 2.
    EXPECT_EQ(integerOf(*other, "SELECT amount FROM item"), 1);
    // The same session, not a new one: the cancel ended the statement, not the connection.
    EXPECT_EQ(desk->execute("UPDATE item SET amount = 2 WHERE number = 1"), 1);
    EXPECT_EQ(desk->reconnections(), 0);
    EXPECT_EQ(integerOf(*other, "SELECT amount FROM item"), 2);
}

// Each test starts a server of its own, because suspending a shared one would stall whatever else
// uses it.
class StoppedServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is, with
        // `cluster` null.
        if (!PrivateCluster::available())
            GTEST_SKIP() << "no PostgreSQL server programs on this machine";
        cluster = std::make_unique<PrivateCluster>();
        setup = openConnection(cluster->connectionString());
        setup->execute("CREATE TABLE item (number serial PRIMARY KEY, amount integer)");
        setup->execute("INSERT INTO item (amount) VALUES (1)");
    }
    // A test that fails while the server is suspended leaves early, so the server is resumed here,
    // before the members are destroyed and `setup` closes its connection to it.
    void TearDown() override {
        if (cluster)
            cluster->resume();
    }

    // Declared before `setup` because members are destroyed in reverse: the connection closes
    // first, while its server still exists.
    std::unique_ptr<PrivateCluster> cluster;
    std::unique_ptr<Connection> setup;
};

TEST_F(StoppedServerTest, AStatementOnAStoppedServerIsCancelledAtOnceAndTheDeskConnectsAgainOnceItAnswers) {
    RecordingObserver observer;
    observer.cancelAfter = milliseconds(600);
    auto desk = openConnection(cluster->connectionString(), SessionLimits::interactive(), &observer);
    // One answered statement before the suspend shows that the session is up, so the wait that
    // follows is at the statement and not at the connect.
    ASSERT_EQ(integerOf(*desk, "SELECT amount FROM item"), 1);
    cluster->suspend();

    auto start = Clock::now();
    DatabaseError error = thrownError([&] { desk->execute("UPDATE item SET amount = 2"); });
    double seconds = secondsSince(start);
    EXPECT_EQ(error.kind(), DatabaseErrorKind::Cancelled);
    EXPECT_EQ(error.saveReachedDatabase(), std::nullopt) << "a stopped server confirms nothing";
    EXPECT_LT(seconds, 0.6 + 0.3 + 0.3);
    std::printf("the statement on the stopped server cancelled at 0.6 s ended after %.3f s\n", seconds);

    cluster->resume();
    // The desk connects again within this call. It counts rows rather than reading the amount,
    // since whether the cancelled UPDATE took effect is unknown, while the count is 1 either way.
    EXPECT_EQ(integerOf(*desk, "SELECT count(*) FROM item"), 1);
    EXPECT_EQ(desk->reconnections(), 1);
}

TEST_F(StoppedServerTest, AReconnectToAStoppedServerEndsWithinTheConnectBoundOrAtOnceWhenCancelled) {
    RecordingObserver observer;
    // The cluster's string allows a slow machine a minute to connect; this desk allows two seconds.
    std::string connection = cluster->connectionString();
    // 11 is the length of ";Timeout=60". If the cluster's string no longer held that text, find
    // would return npos and replace would throw std::out_of_range, so the test cannot run on with
    // the long timeout unnoticed.
    connection.replace(connection.find(";Timeout=60"), 11, ";Timeout=2");
    auto desk = openConnection(connection, SessionLimits::interactive(), &observer);
    int64_t pid = integerOf(*desk, "SELECT pg_backend_pid()");
    // The session is ended from outside, through `setup`, while the server still runs. The count
    // around the subquery gives integerOf a number to read in place of pg_terminate_backend's
    // boolean.
    integerOf(*setup, "SELECT count(*) FROM (SELECT pg_terminate_backend(?)) t", {Value::integer(pid)});
    // This query meets the dead session and only reports the loss; the next one tries to connect
    // again. It has to come before the suspend, or the timed call below would find the loss
    // instead of waiting at a reconnect.
    EXPECT_EQ(thrownError([&] { desk->query("SELECT 1"); }).kind(), DatabaseErrorKind::ConnectionLost);
    cluster->suspend();

    auto start = Clock::now();
    DatabaseError bounded = thrownError([&] { desk->query("SELECT 1"); });
    double seconds = secondsSince(start);
    EXPECT_EQ(bounded.kind(), DatabaseErrorKind::ConnectionLost);
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 3.0);
    // Asked with contains, not equality, because the same observer was already attached for the
    // desk's earlier connect and statements, which may have added other causes.
    EXPECT_TRUE(observer.causes.contains(WaitCause::Connect));

    observer.cancelAfter = milliseconds(500);
    start = Clock::now();
    EXPECT_EQ(thrownError([&] { desk->query("SELECT 1"); }).kind(), DatabaseErrorKind::Cancelled);
    EXPECT_LT(secondsSince(start), 0.8);

    cluster->resume();
    observer.cancelAfter = milliseconds::zero();
    EXPECT_EQ(integerOf(*desk, "SELECT amount FROM item"), 1);
    // Two attempts failed, one by its bound and one by the cancel, and one succeeded: only the
    // successful one is counted.
    EXPECT_EQ(desk->reconnections(), 1);
}

TEST_F(StoppedServerTest, AStreamedReadWhoseServerStopsMidStreamEndsWithinTheAnswerBound) {
    // A statement bound of 1 s: the answer bound is that and the grace after it.
    const double bound = 1 + kAnswerGraceSeconds;
    auto desk = openConnection(cluster->connectionString() + ";Command Timeout=1", SessionLimits::interactive());
    // A million rows of 200 characters come to some 200 MB, far more than the buffers between
    // server and client are expected to hold, so the server is still sending when it is suspended.
    auto rows = desk->stream("SELECT g, repeat('x', 200) FROM generate_series(1, 1000000) g");
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(rows->next());
    cluster->suspend();

    auto start = Clock::now();
    int64_t read = 10;
    // Rows that had already arrived can still be read after the suspend, so `read` may pass 10
    // before next() runs dry, waits and throws.
    DatabaseError error = thrownError([&] {
        while (rows->next())
            ++read;
    });
    double seconds = secondsSince(start);
    EXPECT_EQ(error.kind(), DatabaseErrorKind::ConnectionLost);
    EXPECT_LT(read, 1000000) << "the server stopped before it had sent every row";
    EXPECT_GE(seconds, bound - 0.5);
    EXPECT_LT(seconds, bound + 2.0);
    std::printf("%lld rows read, then the stream ended %.2f s after the server stopped\n", static_cast<long long>(read),
                seconds);
    // Left after the loss, the stream waits for nothing more.
    start = Clock::now();
    // The server is still suspended here, so a stream that tried to drain its remaining rows or
    // awaited an answer to a cancel would stall on being destroyed.
    rows.reset();
    EXPECT_LT(secondsSince(start), 0.5);

    cluster->resume();
    // The desk outlives its broken stream: the next statement opens a new session, which is the
    // single reconnection counted below.
    EXPECT_EQ(integerOf(*desk, "SELECT amount FROM item"), 1);
    EXPECT_EQ(desk->reconnections(), 1);
}

} // namespace
} // namespace docreg::test
