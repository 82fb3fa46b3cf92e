// What the clerk does most, through the real main window drawn off screen: a save (of a document anywhere in the
// register, and of one on the first screen), "<<", "Выполнено" and the Down key with the grids repainted after them,
// and Ctrl+End and a new document right after the start, on registers of 100,000, 1,000,000 and (with
// DOCREG_BENCH_4M=1) 4,000,000 documents; the save, "<<" and "Выполнено" at a million on the server too, next to one.
#include "bench/WindowBench.h"

#include "app/Program.h"
#include "bench/BenchDatabase.h"
#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/Unit1.h"
#include "ui/Unit4.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace docreg {
namespace {

/// The incoming tab's documents and assignments grids, whose repaint ends each action timed.
std::vector<DBGrid*> timedGrids() {
    return {Form1->DBGrid1, Form1->DBGrid3};
}

/// Counts the paints of the timed grids' cells, so that a benchmark can tell that its action repainted them.
class GridPaints : public QObject {
public:
    GridPaints() {
        for (DBGrid* grid : timedGrids())
            grid->viewport()->installEventFilter(this);
    }
    int count(QObject* viewport) const { return counts_.contains(viewport) ? counts_.at(viewport) : 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++counts_[watched];
        return false;
    }

private:
    std::map<QObject*, int> counts_;
};

/// Lets the window finish what the action left for it, up to the repainted grids: the events posted, among them
/// the window's request to paint what the action changed, which paints it at once rather than when the
/// platform's next frame asks for it. The rows not read yet that the window reads in slices while it is idle are
/// left out: that reading is not part of the action, and the window answers the clerk in between. Returns whether
/// both grids were painted.
bool settleGrids(const GridPaints& paints) {
    std::vector<int> before;
    for (DBGrid* grid : timedGrids())
        before.push_back(paints.count(grid->viewport()));
    QCoreApplication::sendPostedEvents();
    bool painted = true;
    for (size_t i = 0; i < before.size(); ++i)
        painted = painted && paints.count(timedGrids()[i]->viewport()) > before[i];
    return painted;
}

/// Outside the time measured: the event loop runs as it does between the clerk's actions, twice, so that a layout
/// done from a timer is painted too.
void letTheWindowRun() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

/// The program started on a benchmark database as a clerk starts it, its main window shown.
class Desk {
public:
    explicit Desk(const BenchDatabase& database) {
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(database.dir());
        program_ = std::make_unique<Program>();
        std::filesystem::current_path(previous);
        Form1->show();
        if (!QTest::qWaitForWindowExposed(Form1))
            throw std::runtime_error("the main window was not shown");
        letTheWindowRun();
        // The clerk's first click: the incoming grid's first row, which gives the grid the keyboard.
        DBGrid* grid = Form1->DBGrid1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        letTheWindowRun();
        paints_ = std::make_unique<GridPaints>();
    }

    Dataset& incoming() { return DM->ADOTableVhod; }

    /// Makes the `index`-th incoming document current, as a click on its row would, and lets the grid follow.
    void moveTo(int index) {
        incoming().moveTo(index);
        letTheWindowRun();
    }

    /// See settleGrids(); returns whether both grids were repainted.
    bool settle() { return settleGrids(*paints_); }

private:
    std::unique_ptr<Program> program_;
    std::unique_ptr<GridPaints> paints_;
};

/// A different document on each call, spread over the register, and a text no earlier call gave, so that every
/// save sends its UPDATE.
class Documents {
public:
    explicit Documents(int documents) : documents_(documents) {}
    int next() { return static_cast<int>((++step_ * 7919) % documents_); }
    std::string newText() { return "Правка в окне " + std::to_string(++edit_); }

private:
    int documents_;
    int64_t step_ = 0;
    int64_t edit_ = 0;
};

/// Documents on the first screen of the register, where the reopen after a save leaves the grid.
constexpr int kFirstScreenRows = 8;

/// An edited subject saved with the navigator's post button: the UPDATE, the register's reopen, the grids and the
/// detail repainted. The documents are spread over the register (the grid then scrolls back to the first row), or
/// with `firstScreen` taken from the first screen (the grid then repaints the rows that changed).
void WindowSave(benchmark::State& state, BenchDatabase& (*registers)(), bool firstScreen) {
    BenchDatabase& database = registers();
    Desk desk(database);
    static std::map<std::pair<BenchDatabase*, bool>, Documents> perDatabase;
    Documents& pick =
        perDatabase.try_emplace({&database, firstScreen}, firstScreen ? kFirstScreenRows : database.documents())
            .first->second;
    bool repainted = true;
    for (auto _ : state) {
        state.PauseTiming();
        desk.moveTo(pick.next());
        state.ResumeTiming();
        desk.incoming().edit();
        desk.incoming().fieldByName("tema").setString(pick.newText());
        Form1->DBNavigator1->click(DBNavigator::Post);
        repainted = desk.settle() && repainted;
    }
    if (!repainted)
        state.SkipWithError("the action did not repaint both grids");
}

/// A register action on a different document of the million each time.
void WindowAction(benchmark::State& state, void (*action)(), BenchDatabase& (*registers)()) {
    Desk desk(registers());
    static std::map<std::pair<void (*)(), BenchDatabase& (*)()>, Documents> perAction;
    Documents& pick = perAction.try_emplace({action, registers}, kDocuments).first->second;
    bool repainted = true;
    for (auto _ : state) {
        state.PauseTiming();
        desk.moveTo(pick.next());
        state.ResumeTiming();
        action();
        repainted = desk.settle() && repainted;
    }
    if (!repainted)
        state.SkipWithError("the action did not repaint both grids");
}

/// "Выполнено" on the current document's assignment.
void markDone() {
    Form1->Naam2->trigger();
}

/// "<<" with the date dialog answered "OK" as soon as it shows.
void addAssignment() {
    QTimer::singleShot(0, SelectDateForm->Button1, &QPushButton::click);
    Form1->Button2->click();
}

/// Ctrl+End in the incoming grid of a program just started, the last screen painted.
void WindowCtrlEnd(benchmark::State& state, int documents) {
    BenchDatabase& database = BenchDatabase::sqliteOfSize(documents);
    bool reached = true;
    bool repainted = true;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Desk desk(database);
            state.ResumeTiming();
            QTest::keyClick(Form1->DBGrid1, Qt::Key_End, Qt::ControlModifier);
            repainted = desk.settle() && repainted;
            state.PauseTiming();
            reached = reached && desk.incoming().currentIndex() == desk.incoming().recordCount() - 1;
        }
        state.ResumeTiming();
    }
    if (!reached)
        state.SkipWithError("Ctrl+End did not reach the last document");
    else if (!repainted)
        state.SkipWithError("the action did not repaint both grids");
}

/// The Down key in the incoming grid, on the first screen: the next document current, its assignments shown.
void WindowMoveDown(benchmark::State& state) {
    Desk desk(BenchDatabase::sqlite());
    bool repainted = true;
    bool moved = true;
    for (auto _ : state) {
        state.PauseTiming();
        const int from = static_cast<int>(state.iterations() % kFirstScreenRows);
        desk.moveTo(from);
        Form1->DBGrid1->setFocus();
        state.ResumeTiming();
        QTest::keyClick(Form1->DBGrid1, Qt::Key_Down);
        repainted = desk.settle() && repainted;
        moved = moved && desk.incoming().currentIndex() == from + 1;
    }
    if (!moved)
        state.SkipWithError("Down did not make the next document current");
    else if (!repainted)
        state.SkipWithError("the action did not repaint both grids");
}

/// A new document in the incoming grid of a program just started: Insert, its subject, saved with the
/// navigator's post button, the register reopened and repainted.
void WindowInsertAfterStart(benchmark::State& state, int documents) {
    BenchDatabase& database = BenchDatabase::sqliteOfSize(documents);
    bool repainted = true;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Desk desk(database);
            state.ResumeTiming();
            QTest::keyClick(Form1->DBGrid1, Qt::Key_Insert);
            desk.incoming().fieldByName("tema").setString("Новый документ");
            Form1->DBNavigator1->click(DBNavigator::Post);
            repainted = desk.settle() && repainted;
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    if (!repainted)
        state.SkipWithError("the action did not repaint both grids");
}

} // namespace

void registerWindowBenchmarks() {
    // A start per repetition costs more than the action timed: a few of them are figure enough.
    constexpr int kStarts = 5;
    std::vector<std::pair<std::string, int>> sizes = {{"At100k", 100'000}, {"AtMillion", kDocuments}};
    if (BenchDatabase::fourMillionWanted())
        sizes.push_back({"At4M", 4'000'000});
    using Registers = BenchDatabase& (*)();
    const std::map<int, Registers> sqliteOfSize = {
        {100'000, []() -> BenchDatabase& { return BenchDatabase::sqliteOfSize(100'000); }},
        {kDocuments, []() -> BenchDatabase& { return BenchDatabase::sqlite(); }},
        {4'000'000, []() -> BenchDatabase& { return BenchDatabase::sqliteOfSize(4'000'000); }},
    };
    for (const auto& [suffix, documents] : sizes) {
        benchmark::RegisterBenchmark(("WindowSave" + suffix).c_str(), WindowSave, sqliteOfSize.at(documents), false)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("WindowCtrlEnd" + suffix).c_str(), WindowCtrlEnd, documents)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kStarts);
        // The million's line keeps the plain name the targets know it by.
        std::string insert = documents == kDocuments ? "WindowInsertAfterStart" : "WindowInsertAfterStart" + suffix;
        benchmark::RegisterBenchmark(insert.c_str(), WindowInsertAfterStart, documents)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kStarts);
    }
    benchmark::RegisterBenchmark("WindowSaveOnFirstScreenAtMillion", WindowSave, &BenchDatabase::sqlite, true)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark("WindowMoveDownAtMillion", WindowMoveDown)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
    // The SQLite lines keep the plain names the targets know them by.
    std::vector<std::pair<std::string, Registers>> engines = {{"", &BenchDatabase::sqlite}};
    if (BenchDatabase::serverAtHand()) {
        benchmark::RegisterBenchmark("WindowSaveAtMillion/PostgreSQL", WindowSave, &BenchDatabase::postgres, false)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        engines.push_back({"/PostgreSQL", &BenchDatabase::postgres});
    }
    for (const auto& [suffix, registers] : engines) {
        benchmark::RegisterBenchmark(("WindowMarkDoneAtMillion" + suffix).c_str(), WindowAction, markDone, registers)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("WindowAddAssignmentAtMillion" + suffix).c_str(), WindowAction, addAssignment,
                                     registers)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
}

} // namespace docreg
