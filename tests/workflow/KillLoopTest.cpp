// A desk that saves without pause is killed (SIGKILL) at random moments, again and again, on one database. After
// every kill the database is whole, every save the desk had reported done is there, and no document's done mark
// disagrees with its assignments: each action is all there or not there at all.
#include "tests/common/ChildProcess.h"
#include "tests/common/DocumentDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

namespace docreg::test {
namespace {

constexpr int kKills = 100;

/// The assignments' flags of a document after each step the seat program saves, and the document's flag.
struct StepState {
    std::vector<bool> assignments;
    bool done;
};
const StepState kSaveSteps[] = {
    {{}, false},            // 0: the document entered, never recomputed
    {{false}, false},       // 1: an executor added
    {{true}, true},         // 2: marked done
    {{true, false}, false}, // 3: a second executor added
    {{true, true}, true},   // 4: the second marked done
    {{true}, true},         // 5: the first taken away
};

class KillLoopTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
        observer = database->connect();
        insertRow(*observer, "makers", "FIO", {Value::text("Иванов И. П.")});
        database->writeOptions();
    }

    /// The stored state of document "kill-RUN-K", or nothing when it is not there.
    std::optional<StepState> stored(int run, int document) {
        auto rows = observer->query("SELECT number, IsDo FROM vhod WHERE tema = ?",
                                    {Value::text("kill-" + std::to_string(run) + "-" + std::to_string(document))});
        if (!rows->next())
            return std::nullopt;
        StepState state{{}, rows->integerAt(1) != 0};
        auto assignments = observer->query("SELECT IsDo FROM VhodMakers WHERE id_vhod = ? ORDER BY number",
                                           {Value::integer(rows->integerAt(0))});
        while (assignments->next())
            state.assignments.push_back(assignments->integerAt(0) != 0);
        return state;
    }

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> observer;
};

bool sameState(const std::optional<StepState>& state, int step) {
    return state && state->assignments == kSaveSteps[step].assignments && state->done == kSaveSteps[step].done;
}

TEST_P(KillLoopTest, AfterEveryKillTheDatabaseIsWholeAndHoldsEveryReportedSave) {
    std::mt19937 random(20261222);
    int reportedSaves = 0;
    for (int run = 0; run < kKills; ++run) {
        SCOPED_TRACE("kill " + std::to_string(run));
        int lastDocument = 0, lastStep = -1;
        {
            ChildProcess seat({DOCREG_SEAT, database->dir().string(), "saves", std::to_string(run)});
            std::string line;
            ASSERT_TRUE(seat.readLine(line));
            ASSERT_EQ(line, "opened");
            // Killed somewhere in its first few dozen saves, mid-statement as often as between them.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 60000);
            while (std::chrono::steady_clock::now() < deadline) {
                if (seat.lineWithin(1) && seat.readLine(line)) {
                    std::istringstream(line) >> lastDocument >> lastStep;
                    ++reportedSaves;
                }
            }
            seat.kill();
            // What it reported before it died counts as well.
            while (seat.readLine(line)) {
                std::istringstream(line) >> lastDocument >> lastStep;
                ++reportedSaves;
            }
        }
        if (GetParam() == Engine::Sqlite) {
            EXPECT_EQ(firstColumn(*database->connect(), "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
        }
        // Every document reported through its last step is there in full; the one in hand is at its last reported
        // step or the next, and the one after may have been entered.
        for (int document = 1; document < lastDocument; ++document)
            EXPECT_TRUE(sameState(stored(run, document), 5)) << "document " << document;
        if (lastDocument > 0) {
            auto current = stored(run, lastDocument);
            EXPECT_TRUE(sameState(current, lastStep) || (lastStep < 5 && sameState(current, lastStep + 1)))
                << "document " << lastDocument << " reported at step " << lastStep;
        }
        // Nothing anywhere disagrees: a document with assignments is done exactly when none is open.
        EXPECT_EQ(firstColumn(*observer, "SELECT count(*) FROM vhod d WHERE EXISTS (SELECT 1 FROM VhodMakers a WHERE "
                                         "a.id_vhod = d.number) AND d.IsDo <> NOT EXISTS (SELECT 1 FROM VhodMakers a "
                                         "WHERE a.id_vhod = d.number AND a.IsDo = false)"),
                  (std::vector<std::string>{"0"}));
        if (HasFailure())
            return;
    }
    RecordProperty("reported_saves", reportedSaves);
    EXPECT_GT(reportedSaves, kKills) << "the kills must fall among saves, not only before the first";
}

INSTANTIATE_TEST_SUITE_P(Engines, KillLoopTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
