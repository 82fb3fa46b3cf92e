// Several desks, each a process of its own on one database, act on one document at the same moment: every desk
// marks its own assignment done, takes it away or adds an executor, each from the view it had before any of them
// acted. Whatever order the database puts them in, every action succeeds and the document ends done exactly when
// all its assignments are.
#include "tests/common/ChildProcess.h"
#include "tests/common/DocumentDatabase.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace docreg::test {
namespace {

constexpr int kRoundsPerSeatCount = 30;

struct Side {
    const char* name; ///< as the seat program takes it
    const char* documents;
    const char* assignments;
    const char* keyColumn;
};
const Side kSides[] = {{"in", "vhod", "VhodMakers", "id_vhod"}, {"out", "vihod", "VihodMakers", "id_vihod"}};

class ConcurrentSeatsTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
        observer = database->connect();
        insertRow(*observer, "makers", "FIO", {Value::text("Иванов И. П.")});
        database->writeOptions();
    }

    std::unique_ptr<ChildProcess> startSeat() {
        auto seat =
            std::make_unique<ChildProcess>(std::vector<std::string>{DOCREG_SEAT, database->dir().string(), "race"});
        std::string line;
        if (!seat->readLine(line) || line != "opened")
            throw std::runtime_error("a seat did not open the database: " + line);
        return seat;
    }

    /// The document's flag and its assignments' flags by number, as stored.
    std::pair<bool, std::map<int64_t, bool>> stored(const Side& side, int64_t document) {
        auto flag = observer->query("SELECT IsDo FROM " + std::string(side.documents) + " WHERE number = ?",
                                    {Value::integer(document)});
        flag->next();
        bool done = flag->integerAt(0) != 0;
        std::map<int64_t, bool> assignments;
        auto rows = observer->query("SELECT number, IsDo FROM " + std::string(side.assignments) + " WHERE " +
                                        side.keyColumn + " = ?",
                                    {Value::integer(document)});
        while (rows->next())
            assignments[rows->integerAt(0)] = rows->integerAt(1) != 0;
        return {done, assignments};
    }

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> observer;
};

TEST_P(ConcurrentSeatsTest, EveryRoundEndsWithTheRightDoneMark) {
    std::mt19937 random(20261222);
    for (int seatCount : {2, 4}) {
        std::vector<std::unique_ptr<ChildProcess>> seats;
        for (int i = 0; i < seatCount; ++i)
            seats.push_back(startSeat());
        for (int round = 0; round < kRoundsPerSeatCount; ++round) {
            const Side& side = kSides[round % 2];
            SCOPED_TRACE(std::to_string(seatCount) + " seats, round " + std::to_string(round) + ", " + side.name);
            // Most rounds mark every assignment done, the case that used to end with the document left not done;
            // the others mix in removals and additions, an addition often coming after the document became done.
            const char* actions[] = {"mark", "mark", "remove", "add"};
            std::vector<std::string> chosen;
            for (int i = 0; i < seatCount; ++i)
                chosen.push_back(round < kRoundsPerSeatCount / 3 ? "mark" : actions[random() % 4]);

            // An open assignment for each seat that marks or removes one, sometimes one more that is done already.
            int64_t document = insertRow(*observer, side.documents, "tema, IsDo",
                                         {Value::text("Раунд " + std::to_string(round)), Value::integer(0)});
            const std::string columns = std::string(side.keyColumn) + ", id_makers, date2, IsDo";
            auto assign = [&](bool done) {
                return insertRow(*observer, side.assignments, columns,
                                 {Value::integer(document), Value::integer(1), Value::text("2026-12-01"),
                                  Value::integer(done ? 1 : 0)});
            };
            std::vector<int64_t> own;
            for (int i = 0; i < seatCount; ++i)
                own.push_back(chosen[i] == "add" ? 0 : assign(false));
            if (random() % 2)
                assign(true);
            std::map<int64_t, bool> expected = stored(side, document).second;

            for (int i = 0; i < seatCount; ++i)
                seats[i]->writeLine("prepare " + std::string(side.name) + " " + std::to_string(document) + " " +
                                    chosen[i] + " " + std::to_string(own[i]));
            std::string line;
            for (auto& seat : seats) {
                ASSERT_TRUE(seat->readLine(line));
                ASSERT_EQ(line, "ready");
            }
            for (auto& seat : seats)
                seat->writeLine("go");
            int added = 0;
            for (int i = 0; i < seatCount; ++i) {
                ASSERT_TRUE(seats[i]->readLine(line));
                EXPECT_EQ(line, "ok") << "seat " << i << " (" << chosen[i] << ")";
                if (chosen[i] == "mark")
                    expected[own[i]] = true;
                else if (chosen[i] == "remove")
                    expected.erase(own[i]);
                else
                    ++added;
            }

            auto [done, assignments] = stored(side, document);
            bool allDone = true;
            int addedFound = 0;
            for (const auto& [number, flag] : assignments) {
                allDone = allDone && flag;
                if (!expected.contains(number)) {
                    ++addedFound;
                    EXPECT_FALSE(flag) << "a new assignment is open";
                } else {
                    EXPECT_EQ(flag, expected[number]) << "assignment " << number;
                }
            }
            EXPECT_EQ(addedFound, added);
            EXPECT_EQ(assignments.size(), expected.size() + added);
            EXPECT_EQ(done, allDone) << "the document's done mark disagrees with its assignments";
            if (HasFailure())
                return;
        }
        for (auto& seat : seats)
            EXPECT_EQ(seat->finish(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConcurrentSeatsTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
