// The readers beside a report's own connection on a SQLite file: a reader that meets another desk's lock is heard by
// the report's wait observer, which may end that wait; once the lock is let go every row comes in the keys' order;
// and readers dropped in the middle of a wait stop at once.
#include "reports/KeyRangeReaders.h"
#include "db/DatabaseError.h"
#include "db/SqliteConnection.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/RecordingObserver.h"
#include "tests/common/SecondsSince.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <chrono>
#include <numeric>
#include <thread>

namespace docreg::test {
namespace {

using std::chrono::milliseconds;

constexpr int64_t kKeys = 40;
constexpr int64_t kWidth = 4;

/// A file of numbered rows and another desk that can lock it. The report's own connection makes its pieces up
/// without reading, so that only the other readers touch the file: what the observer hears is theirs.
class KeyRangeReadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        own->execute("CREATE TABLE item (number INTEGER PRIMARY KEY)");
        own->execute("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < ?) "
                     "INSERT INTO item SELECT k FROM n",
                     {Value::integer(kKeys)});
    }

    std::unique_ptr<KeyRangeReaders> readers(WaitObserver* observer) {
        const std::filesystem::path file = dynamic_cast<SqliteConnection&>(*own).file();
        return std::make_unique<KeyRangeReaders>(
            *own, observer,
            [file](WaitObserver* readerObserver) { return std::make_unique<SqliteConnection>(file, readerObserver); },
            2, 1, kKeys, kWidth, 1,
            [this](Connection& connection, int64_t after, int64_t last, RowBlock& block) {
                block.clear(1);
                if (&connection == own.get()) {
                    for (int64_t key = after + 1; key <= last; ++key)
                        block.addInteger(key);
                    return;
                }
                auto rows = connection.query("SELECT number FROM item WHERE number > ? AND number <= ? ORDER BY 1",
                                             {Value::integer(after), Value::integer(last)});
                while (rows->next())
                    block.addInteger(rows->integerAt(0));
            });
    }

    static std::vector<int64_t> allKeys(KeyRangeReaders& readers) {
        std::vector<int64_t> keys;
        RowBlock block;
        while (readers.nextRows(block, kWidth) > 0) {
            RowBlock::Reader cells(block);
            for (size_t row = 0; row < block.rows(); ++row)
                keys.push_back(cells.next().integer);
        }
        return keys;
    }

    TestDatabase database{Engine::Sqlite};
    std::unique_ptr<Connection> own = database.connect();
    std::unique_ptr<Connection> otherDesk = database.connect();
};

TEST_F(KeyRangeReadersTest, AReaderWaitingForALockIsHeardByTheReportsObserverWhichMayEndIt) {
    otherDesk->execute("BEGIN EXCLUSIVE");
    RecordingObserver observer;
    observer.cancelAfter = milliseconds(300);

    const auto start = Clock::now();
    auto pieces = readers(&observer);
    DatabaseError cancelled = thrownError([&] { allKeys(*pieces); });
    pieces.reset();
    const double seconds = secondsSince(start);

    // Unheard, the reader would wait out its 5 s and fail as locked.
    EXPECT_EQ(cancelled.kind(), DatabaseErrorKind::Cancelled) << cancelled.what();
    EXPECT_GE(seconds, 0.3);
    EXPECT_LT(seconds, 1.5);
    EXPECT_EQ(observer.causes, std::set<WaitCause>{WaitCause::FileLock});
    EXPECT_EQ(observer.ended, 1);
}

TEST_F(KeyRangeReadersTest, OnceTheLockIsLetGoEveryRowComesInTheKeysOrderAndTheWaitIsToldEnded) {
    otherDesk->execute("BEGIN EXCLUSIVE");
    RecordingObserver observer;
    std::thread release([&] {
        std::this_thread::sleep_for(milliseconds(300));
        otherDesk->rollback();
    });
    auto pieces = readers(&observer);
    const std::vector<int64_t> keys = allKeys(*pieces);
    release.join();

    std::vector<int64_t> expected(kKeys);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(observer.causes, std::set<WaitCause>{WaitCause::FileLock});
    EXPECT_GT(observer.ticks, 0);
    EXPECT_EQ(observer.ended, 1);
}

TEST_F(KeyRangeReadersTest, ReadersDroppedWhileTheyWaitForALockStopAtOnce) {
    otherDesk->execute("BEGIN EXCLUSIVE");
    auto pieces = readers(nullptr);
    std::this_thread::sleep_for(milliseconds(100)); // the readers are in their wait by now

    const auto start = Clock::now();
    pieces.reset();
    EXPECT_LT(secondsSince(start), 0.5) << "not the readers' whole wait";
}

} // namespace
} // namespace docreg::test
