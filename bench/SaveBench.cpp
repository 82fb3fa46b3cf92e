// What a save costs through the data module and the register actions, against one UPDATE by key.
#include "bench/SaveBench.h"

#include "store/DuplicateCheck.h"
#include "store/HistorySchema.h"
#include "store/NumberingRules.h"
#include "workflow/Assignments.h"
#include "workflow/CompletionFlag.h"
#include "workflow/RegisterSide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace docreg {
namespace {

/// The date dialog, answered "OK" at once.
class AcceptedDates : public DateSource {
public:
    DateAnswer askDate(const DateTime& preset) override { return {true, preset}; }
};

/// What this desk shows is brought up to date first: the floor's UPDATEs came from another connection.
Dataset& freshRegister(TDM& dm) {
    Dataset& vhod = dm.ADOTableVhod;
    vhod.close();
    vhod.open();
    return vhod;
}

/// A different document on each call, spread over the register. Each benchmark keeps one for all its
/// repetitions, so that no repetition writes again what an earlier one wrote (a save that changes nothing sends
/// no UPDATE).
class Documents {
public:
    int next() { return static_cast<int>((++step_ * 7919) % kDocuments); }
    /// A text no earlier call gave.
    std::string newText(const std::string& prefix) { return prefix + " " + std::to_string(++edit_); }

private:
    int64_t step_ = 0;
    int64_t edit_ = 0;
};

/// The floor: one UPDATE by key on a connection with the program's settings (the change log's trigger fires).
void SingleUpdate(benchmark::State& state, BenchDatabase& (*database)()) {
    auto connection = database().connect();
    static Documents documents;
    for (auto _ : state)
        connection->execute("UPDATE vhod SET tema = ? WHERE number = ?",
                            {Value::text(documents.newText("Правка")), Value::integer(documents.next() + 1)});
}

/// Edit one document's subject and move off: the UPDATE and the register's after-post refresh.
void saveNext(Dataset& vhod, Documents& documents) {
    vhod.moveTo(documents.next());
    vhod.edit();
    vhod.fieldByName("tema").setString(documents.newText("Сохранение"));
    vhod.post();
}

void SaveAtMillion(benchmark::State& state, BenchDatabase& (*database)()) {
    Dataset& vhod = freshRegister(database().module());
    static Documents documents;
    for (auto _ : state)
        saveNext(vhod, documents);
}

/// Removes the history's triggers of the documents' tables, or makes them again.
void setHistory(Connection& owner, bool on) {
    for (const std::string& statement : on ? historyTriggerStatements(owner.dialect(), documentSchema())
                                           : historyTriggerDropStatements(owner.dialect(), documentSchema()))
        owner.execute(statement);
}

/// The same save on the database without its history's triggers, for what recording the history costs; they are
/// made again after the benchmark.
void SaveAtMillionNoHistory(benchmark::State& state, BenchDatabase& (*database)()) {
    auto owner = database().connect();
    setHistory(*owner, false);
    SaveAtMillion(state, database);
    setHistory(*owner, true);
}

constexpr int kCostRounds = 12;
constexpr int kActionsPerBlock = 60;

/// The value below which `share` of `values` lie.
double quantile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

/// What `action` costs in one setting over another, steady on a busy machine: rounds of blocks of the action in the
/// first setting, the second, the second again and the first again, back to back, so that a drift of the machine's
/// load cancels within a round. `setUp(true)` sets up the first, `setUp(false)` the second. A round's cost is its mean
/// action in the first less its mean in the second; the counters are the rounds' median cost and its quartiles, and
/// the median actions in each setting ("with" the first, "without" the second), in ms. With `block`, each block of
/// actions is one transaction of that connection, its one commit shared by them all.
void pairedCost(benchmark::State& state, const std::function<void(bool)>& setUp, const std::function<void()>& action,
                Connection* block = nullptr) {
    auto meanMs = [&] {
        auto start = std::chrono::steady_clock::now();
        if (block)
            block->beginTransaction();
        for (int i = 0; i < kActionsPerBlock; ++i)
            action();
        if (block)
            block->commit();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
               kActionsPerBlock;
    };
    // The first action after a change of the setting prepares its statements again, outside the blocks.
    auto toggle = [&](bool first) {
        setUp(first);
        action();
    };
    std::vector<double> costs, with, without;
    for (auto _ : state) {
        for (int round = 0; round < kCostRounds; ++round) {
            double first = meanMs();
            toggle(false);
            double second = meanMs();
            double third = meanMs();
            toggle(true);
            double fourth = meanMs();
            with.push_back((first + fourth) / 2);
            without.push_back((second + third) / 2);
            costs.push_back(with.back() - without.back());
        }
    }
    state.counters["cost_ms"] = quantile(costs, 0.5);
    state.counters["cost_q1_ms"] = quantile(costs, 0.25);
    state.counters["cost_q3_ms"] = quantile(costs, 0.75);
    state.counters["with_ms"] = quantile(with, 0.5);
    state.counters["without_ms"] = quantile(without, 0.5);
}

/// What the history adds to `action`: its triggers made and dropped on the one database.
void historyCost(benchmark::State& state, Connection& owner, const std::function<void()>& action,
                 Connection* block = nullptr) {
    pairedCost(
        state, [&](bool on) { setHistory(owner, on); }, action, block);
}

/// The history's cost on SaveAtMillion's save.
void SaveHistoryCost(benchmark::State& state, BenchDatabase& (*database)()) {
    Dataset& vhod = freshRegister(database().module());
    auto owner = database().connect();
    static Documents documents;
    historyCost(state, *owner, [&] { saveNext(vhod, documents); });
}

/// The triggers' own cost on SingleUpdate's statement, without the program's and without the wait for the disk:
/// each block's UPDATEs share one commit, whose wait on a busy disk varies by more than the triggers take.
void UpdateHistoryCost(benchmark::State& state, BenchDatabase& (*database)()) {
    auto connection = database().connect();
    auto owner = database().connect();
    static Documents documents;
    historyCost(
        state, *owner,
        [&] {
            connection->execute("UPDATE vhod SET tema = ? WHERE number = ?",
                                {Value::text(documents.newText("Правка")), Value::integer(documents.next() + 1)});
        },
        connection.get());
}

/// What the text index adds to SaveAtMillion's save: the same saves in turns on the registers with the index and on
/// the copy without it (the index's triggers dropped on one database would leave its entries behind its documents).
void SaveTextIndexCost(benchmark::State& state, BenchDatabase& (*withIndex)(), BenchDatabase& (*withoutIndex)()) {
    Dataset* indexed = &freshRegister(withIndex().module());
    Dataset* plain = &freshRegister(withoutIndex().module());
    Dataset* vhod = indexed;
    static Documents documents;
    pairedCost(
        state, [&](bool index) { vhod = index ? indexed : plain; }, [&] { saveNext(*vhod, documents); });
}

void AddAssignmentAtMillion(benchmark::State& state, BenchDatabase& (*database)()) {
    TDM& dm = database().module();
    freshRegister(dm);
    const RegisterSide& side = RegisterSide::incoming();
    AcceptedDates dates;
    static Documents documents;
    for (auto _ : state) {
        side.registerDataset(dm).moveTo(documents.next());
        addAssignment(dm, side, dates, [&] { RecalcIsDo(dm, side); });
    }
}

void MarkDoneAtMillion(benchmark::State& state, BenchDatabase& (*database)()) {
    TDM& dm = database().module();
    freshRegister(dm);
    const RegisterSide& side = RegisterSide::incoming();
    static Documents documents;
    for (auto _ : state) {
        side.registerDataset(dm).moveTo(documents.next());
        markDone(dm, side, [&] { RecalcIsDo(dm, side); });
    }
}

/// Another desk edits one document, then this desk's register reopens. Only the reopen is timed: the other desk's
/// commit is that desk's cost, not this one's.
void RemoteChangeAtMillion(benchmark::State& state, BenchDatabase& (*database)()) {
    Dataset& vhod = freshRegister(database().module());
    auto otherDesk = database().connect();
    static Documents documents;
    for (auto _ : state) {
        state.PauseTiming();
        otherDesk->execute("UPDATE vhod SET tema = ? WHERE number = ?",
                           {Value::text(documents.newText("Чужая правка")), Value::integer(documents.next() + 1)});
        state.ResumeTiming();
        vhod.close();
        vhod.open();
    }
}

/// The rule the registering benchmarks number by, set once per database.
void numberIncoming(BenchDatabase& database) {
    auto connection = database.connect();
    if (!readNumberingRule(*connection, "vhod", 2026))
        writeNumberingRule(*connection, "vhod", {"Вх-{ГГГГ}/{N:7}", true, 1}, 2026);
}

/// One plain INSERT of a document row (the database's triggers fire: its index, the change log, the row count).
void insertOne(Connection& connection, Documents& documents) {
    connection.execute("INSERT INTO vhod (tema, date_priem, id_source, sender_number) VALUES (?, ?, ?, ?)",
                       {Value::text(documents.newText("Вставка")), Value::text("2026-12-22"), Value::integer(1),
                        Value::text(documents.newText("исх"))});
}

/// The register made to check for a duplicate before each post, as the windows do.
Dataset& registeringRegister(TDM& dm) {
    Dataset& vhod = freshRegister(dm);
    vhod.beforePost = [&dm](Dataset& documents) {
        benchmark::DoNotOptimize(findPossibleDuplicate(
            *dm.ADOConnection1.connection(),
            {documents.fieldByName("id_source").value().asInteger(), documents.fieldByName("sender_number").asString(),
             "", documents.fieldByName("tema").asString(), documents.fieldByName("date_priem").asString()}));
    };
    return vhod;
}

/// A new incoming document registered as the grid registers it: insert, type, the duplicate check before the post,
/// the INSERT that gets the index, and the register's after-post refresh.
void registerOne(Dataset& vhod, Documents& documents) {
    vhod.insert();
    vhod.fieldByName("tema").setString(documents.newText("Регистрация"));
    vhod.fieldByName("date_priem").setString("2026-12-22");
    vhod.fieldByName("id_source").setInteger(1);
    vhod.fieldByName("sender_number").setString(documents.newText("исх"));
    vhod.post();
}

/// The floor of a registration: one plain INSERT of a document row.
void SingleInsert(benchmark::State& state, BenchDatabase& (*database)()) {
    numberIncoming(database());
    auto connection = database().connect();
    static Documents documents;
    for (auto _ : state)
        insertOne(*connection, documents);
}

void RegisterAtMillion(benchmark::State& state, BenchDatabase& (*database)()) {
    numberIncoming(database());
    TDM& dm = database().module();
    Dataset& vhod = registeringRegister(dm);
    static Documents documents;
    for (auto _ : state)
        registerOne(vhod, documents);
    vhod.beforePost = nullptr;
}

double medianOf(std::vector<double> samples) {
    if (samples.empty())
        return 0;
    auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

/// The registration and its floor taken in turns, one of each per iteration, so that whatever the server does
/// meanwhile (a checkpoint, an autovacuum of the growing table, another process's load) falls on both alike. Timed
/// is the registration; the counters are the medians of the iterations' own times and their ratio, which a few
/// slow iterations do not move.
void RegisterAgainstInsert(benchmark::State& state, BenchDatabase& (*database)()) {
    using Clock = std::chrono::steady_clock;
    numberIncoming(database());
    auto connection = database().connect();
    TDM& dm = database().module();
    Dataset& vhod = registeringRegister(dm);
    static Documents documents;
    std::vector<double> inserts, registrations;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        insertOne(*connection, documents);
        Clock::time_point inserted = Clock::now();
        registerOne(vhod, documents);
        Clock::time_point registered = Clock::now();
        inserts.push_back(std::chrono::duration<double>(inserted - start).count());
        registrations.push_back(std::chrono::duration<double>(registered - inserted).count());
        state.SetIterationTime(registrations.back());
    }
    vhod.beforePost = nullptr;
    double insert = medianOf(inserts), registration = medianOf(registrations);
    state.counters["insert_median_ms"] = insert * 1e3;
    state.counters["register_median_ms"] = registration * 1e3;
    state.counters["x_insert"] = insert > 0 ? registration / insert : 0;
}

} // namespace

void registerTextIndexCostBenchmark(const std::string& engine, BenchDatabase& (*withIndex)(),
                                    BenchDatabase& (*withoutIndex)()) {
    // It runs its rounds once: its figures are the counters.
    benchmark::RegisterBenchmark(("SaveTextIndexCost/" + engine).c_str(), SaveTextIndexCost, withIndex, withoutIndex)
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
}

void registerSaveBenchmarks(const std::string& engine, BenchDatabase& (*database)()) {
    using Body = void (*)(benchmark::State&, BenchDatabase & (*)());
    const std::pair<const char*, Body> benchmarks[] = {
        {"SingleUpdate", SingleUpdate},
        {"SaveAtMillion", SaveAtMillion},
        {"SaveAtMillionNoHistory", SaveAtMillionNoHistory},
        {"AddAssignmentAtMillion", AddAssignmentAtMillion},
        {"MarkDoneAtMillion", MarkDoneAtMillion},
        {"RemoteChangeAtMillion", RemoteChangeAtMillion},
        {"SingleInsert", SingleInsert},
        {"RegisterAtMillion", RegisterAtMillion},
    };
    for (const auto& [name, body] : benchmarks)
        benchmark::RegisterBenchmark((std::string(name) + "/" + engine).c_str(), body, database)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    benchmark::RegisterBenchmark(("RegisterAgainstInsert/" + engine).c_str(), RegisterAgainstInsert, database)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(1);
    // Each runs its rounds once: their figures are the counters.
    for (const auto& [name, body] : {std::pair<const char*, Body>{"SaveHistoryCost", SaveHistoryCost},
                                     std::pair<const char*, Body>{"UpdateHistoryCost", UpdateHistoryCost}})
        benchmark::RegisterBenchmark((std::string(name) + "/" + engine).c_str(), body, database)
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
}

} // namespace docreg
