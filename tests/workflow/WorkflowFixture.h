// A data module opened on the seed data set, run per engine and register side, with a fake date dialog.
#pragma once

#include "db/DatabaseError.h"
#include "store/Unit3.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/PageRows.h"
#include "tests/common/SeedData.h"
#include "workflow/Assignments.h"
#include "workflow/CompletionFlag.h"
#include "workflow/DateSource.h"
#include "workflow/RegisterSide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace docreg::test {

/// Answers with `answer` and remembers every preset it was shown with.
class FakeDateSource : public DateSource {
public:
    DateAnswer askDate(const DateTime& preset) override {
        presets.push_back(preset);
        return answer;
    }

    DateAnswer answer{true, DateTime{2026, 12, 22}};
    std::vector<DateTime> presets;
};

/// Counts the events a dataset sends while it lives.
class EventCounter {
public:
    explicit EventCounter(Dataset& dataset);
    ~EventCounter();
    EventCounter(const EventCounter&) = delete;
    EventCounter& operator=(const EventCounter&) = delete;
    int count(DatasetEvent event) const;

private:
    Dataset& dataset_;
    int listener_;
    std::map<DatasetEvent, int> counts_;
};

using EngineAndSide = std::tuple<Engine, const RegisterSide*>;

/// Every test engine with each register side.
std::vector<EngineAndSide> enginesAndSides();
/// Names the cases after their engine and side ("…/SQLite_incoming").
std::string engineAndSideTestName(const ::testing::TestParamInfo<EngineAndSide>& info);

/// The seed data set (tests/common/SeedData.h) on the test's engine; the module is open on the first rows, and the
/// case works on the side it is given.
class WorkflowTest : public ::testing::TestWithParam<EngineAndSide> {
protected:
    void SetUp() override;

    /// The side under test, and the other one.
    static const RegisterSide& side() { return *std::get<1>(GetParam()); }
    static const RegisterSide& otherSide() { return RegisterSide::of(!side().isIncoming()); }

    Dataset& documents(const RegisterSide& on = side()) { return on.registerDataset(dm); }
    Dataset& assignments(const RegisterSide& on = side()) { return on.assignmentDataset(dm); }
    /// Makes the document current; throws when the register does not show it.
    void goTo(int64_t number, const RegisterSide& on = side());
    int64_t currentNumber(const RegisterSide& on = side());
    /// The numbers the register shows, in order, read without moving the current row.
    std::vector<int64_t> shownNumbers(const RegisterSide& on = side());
    /// Reopens the register (its assignments follow), to see what another seat changed.
    void reopen(const RegisterSide& on = side());
    /// Adds, through the second seat, a document with the given IsDo and one assignment of executor 1 per flag,
    /// then reopens the register; returns the document's number.
    int64_t addDocument(std::optional<bool> done, const std::vector<std::optional<bool>>& assignmentFlags);

    // What the database holds on the side under test, read through the second seat.
    /// The document's IsDo; nothing for NULL.
    std::optional<bool> storedDone(int64_t number);
    /// The IsDo of each assignment of the document, in key order; nothing for NULL.
    std::vector<std::optional<bool>> storedAssignments(int64_t number);
    std::string storedTema(int64_t number);
    /// Every row of the table as text, in key order, for "nothing changed" checks.
    std::vector<std::string> tableRows(std::string_view table);
    /// tableRows of the side's register and assignment table.
    std::vector<std::string> sideRows(const RegisterSide& on = side());

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> other; ///< a second seat on the same database
    TDM dm{pageRows()};
    FakeDateSource dates;
    /// What the actions end with, as the main window hands it over: RecalcIsDo for the side; counts its runs.
    int recomputes = 0;
    Recompute recalcIsDo = [this] {
        ++recomputes;
        RecalcIsDo(dm, side());
    };
};

} // namespace docreg::test
