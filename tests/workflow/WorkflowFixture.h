// A data module opened on a small seeded database, on each test engine, with a fake date dialog.
#pragma once

#include "db/DatabaseError.h"
#include "store/Unit3.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"
#include "workflow/DateSource.h"
#include "workflow/RegisterSide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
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

/// Both registers hold the same four documents, in `vhod`/`VhodMakers` and `vihod`/`VihodMakers` alike:
/// kMixed (not done; executor 1 open, then executor 2 done), kSingleOpen (not done; executor 3 open),
/// kDone (done; executor 2 done), kUnassigned (IsDo NULL, never recomputed; no assignments).
/// Executors 1 "Иванов И. П.", 2 "Петрова А. С.", 3 "Сидоров В. В.". The module is open on the first rows.
class WorkflowTest : public ::testing::TestWithParam<Engine> {
protected:
    static constexpr int64_t kMixed = 1;
    static constexpr int64_t kSingleOpen = 2;
    static constexpr int64_t kDone = 3;
    static constexpr int64_t kUnassigned = 4;

    void SetUp() override;

    static std::vector<const RegisterSide*> bothSides();
    static const char* sideName(const RegisterSide& side);

    Dataset& documents(const RegisterSide& side) { return side.registerDataset(dm); }
    Dataset& assignments(const RegisterSide& side) { return side.assignmentDataset(dm); }
    /// Makes the document current; throws when the register does not show it.
    void goTo(const RegisterSide& side, int64_t number);
    int64_t currentNumber(const RegisterSide& side);
    /// The numbers the register shows, in order, read without moving the current row.
    std::vector<int64_t> shownNumbers(const RegisterSide& side);
    /// Reopens the register (its assignments follow), to see what another seat changed.
    void reopen(const RegisterSide& side);
    /// Adds, through the second seat, a document with the given IsDo and one assignment of executor 1 per flag,
    /// then reopens the register; returns the document's number.
    int64_t addDocument(const RegisterSide& side, std::optional<bool> done,
                        const std::vector<std::optional<bool>>& assignmentFlags);

    // What the database holds, read through the second seat.
    /// The document's IsDo; nothing for NULL.
    std::optional<bool> storedDone(const RegisterSide& side, int64_t number);
    /// The IsDo of each assignment of the document, in key order; nothing for NULL.
    std::vector<std::optional<bool>> storedAssignments(const RegisterSide& side, int64_t number);
    std::string storedTema(const RegisterSide& side, int64_t number);
    /// Every row of the table as text, in key order, for "nothing changed" checks.
    std::vector<std::string> tableRows(std::string_view table);
    /// tableRows of the side's register and assignment table.
    std::vector<std::string> sideRows(const RegisterSide& side);

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> other; ///< a second seat on the same database
    TDM dm;
    FakeDateSource dates;
};

} // namespace docreg::test
