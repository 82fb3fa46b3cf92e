// Two servers in one connection string: desks save on the primary, which then fails as in a power cut, and a
// synchronous standby is promoted in its place. Every save a desk was told of is on the new primary, and each desk
// saves again within 30 s, connected anew to the server that takes writes.
#include "db/ConnectionFactory.h"
#include "db/DatabaseError.h"
#include "tests/common/PrivateCluster.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace docreg::test {
namespace {

using Clock = std::chrono::steady_clock;

/// One desk saving without pause: what it was told was saved, and when it first saved after the failure.
struct Desk {
    int id = 0;
    std::vector<int64_t> acknowledged;
    std::optional<Clock::time_point> firstSaveAfterFailure;
    int failures = 0;
    bool metTheFailure = false; ///< a save failed after the primary went
};

void saveUntilStopped(Desk& desk, const std::string& connectionString, const std::atomic<bool>& stop,
                      const std::atomic<bool>& failed, std::mutex& connectMutex) {
    std::unique_ptr<Connection> connection;
    {
        std::lock_guard lock(connectMutex);
        connection = openConnection(connectionString, SessionLimits::interactive());
    }
    for (int64_t sequence = 1; !stop; ++sequence) {
        try {
            connection->execute("INSERT INTO saved (desk, sequence) VALUES (?, ?)",
                                {Value::integer(desk.id), Value::integer(sequence)});
            desk.acknowledged.push_back(sequence);
            if (desk.metTheFailure && !desk.firstSaveAfterFailure)
                desk.firstSaveAfterFailure = Clock::now();
        } catch (const DatabaseError&) {
            // A desk's clerk tries again a moment later; the next call connects anew.
            ++desk.failures;
            desk.metTheFailure = failed;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

TEST(Failover, EveryAcknowledgedSaveIsOnThePromotedStandbyAndTheDesksGoOnWithinThirtySeconds) {
    if (!PrivateCluster::available())
        GTEST_SKIP() << "no PostgreSQL server programs on this machine";
    PrivateCluster primary;
    primary.psql("CREATE TABLE saved (desk integer NOT NULL, sequence integer NOT NULL, PRIMARY KEY (desk, sequence))");
    PrivateCluster standby(PrivateCluster::StandbyOf{primary});
    // A save is acknowledged only once the standby holds it.
    primary.psql("ALTER SYSTEM SET synchronous_standby_names = 'standby'");
    primary.psql("SELECT pg_reload_conf()");
    {
        auto watch = openConnection(primary.connectionString());
        auto until = Clock::now() + std::chrono::seconds(30);
        while (integerOf(*watch, "SELECT count(*) FROM pg_stat_replication WHERE sync_state = 'sync'") == 0) {
            ASSERT_LT(Clock::now(), until) << "the standby did not become synchronous";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    const std::string both = "Provider=PostgreSQL;Server=127.0.0.1,127.0.0.1;Port=" + std::to_string(primary.port()) +
                             "," + std::to_string(standby.port()) + ";User ID=postgres;Database=postgres;Timeout=5";

    std::vector<Desk> desks(3);
    std::atomic<bool> stop{false}, failed{false};
    std::mutex connectMutex;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < desks.size(); ++i) {
        desks[i].id = static_cast<int>(i + 1);
        threads.emplace_back([&, i] { saveUntilStopped(desks[i], both, stop, failed, connectMutex); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto failure = Clock::now();
    failed = true;
    primary.kill();
    standby.promote();
    // Until every desk has saved on the new primary, or for 30 s.
    auto allGoOn = [&] {
        return std::all_of(desks.begin(), desks.end(),
                           [](const Desk& d) { return d.firstSaveAfterFailure.has_value(); });
    };
    while (!allGoOn() && Clock::now() - failure < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    for (auto& thread : threads)
        thread.join();

    auto promoted = openConnection(standby.connectionString());
    for (const Desk& desk : desks) {
        SCOPED_TRACE("desk " + std::to_string(desk.id));
        ASSERT_TRUE(desk.metTheFailure) << "no save failed when the primary went";
        ASSERT_TRUE(desk.firstSaveAfterFailure.has_value()) << "did not save again within 30 s";
        const double seconds = std::chrono::duration<double>(*desk.firstSaveAfterFailure - failure).count();
        EXPECT_LT(seconds, 30.0);
        std::vector<std::string> stored =
            firstColumn(*promoted, "SELECT sequence FROM saved WHERE desk = ?", {Value::integer(desk.id)});
        std::set<std::string> present(stored.begin(), stored.end());
        int missing = 0;
        for (int64_t sequence : desk.acknowledged)
            missing += present.count(std::to_string(sequence)) ? 0 : 1;
        EXPECT_EQ(missing, 0) << "of " << desk.acknowledged.size() << " acknowledged saves";
        EXPECT_GT(desk.acknowledged.size(), 10u);
        std::printf("desk %d: %zu acknowledged saves, %d failed, saved again %.2f s after the primary failed\n",
                    desk.id, desk.acknowledged.size(), desk.failures, seconds);
    }
}

} // namespace
} // namespace docreg::test
