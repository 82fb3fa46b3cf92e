// The dataset tests' own small database on each engine: a register of letters with its tasks, and two reference
// lists (senders, executors), with their datasets made and linked as a data module makes its own.
#pragma once

#include "dataset/DataSource.h"
#include "dataset/Dataset.h"
#include "dataset/RowCountSource.h"
#include "tests/common/PageRows.h"
#include "tests/common/TestDatabase.h"
#include "tests/dataset/TestChangeLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace docreg::test {

/// The rows every case starts from. Senders {1 "ООО «Вектор»", 2 "Администрация"}; executors {1 "Иванов И. П.",
/// 2 "Петрова А. С.", 3 "Сидоров В. В."}. Letters, in number order:
/// - 1 "Первый": due 2026-03-05, received 2026-03-01, sender 1, body "Содержание первого", not done; tasks of
///   executor 1 (open) and 2 (done);
/// - 2 "Второй": received 2026-03-02, sender 2, not done; a task of executor 3 (open);
/// - 3 "Третий": sender 99, which names no sender; done; a task of executor 2 (done);
/// - 4 "Четвёртый": nothing but the title, done NULL; no tasks.
inline constexpr int kLetters = 4;
inline constexpr int kExecutors = 3;
inline constexpr int64_t kDoneLetter = 3;
inline constexpr int64_t kLetterWithoutTasks = 4;

/// Counts the rows of a table through a connection of its own, as a database that keeps its tables' counts would
/// tell them.
class CountedRows final : public RowCountSource {
public:
    explicit CountedRows(Connection& connection) : connection_(connection) {}
    std::optional<int64_t> rowCount(std::string_view table) override;

private:
    Connection& connection_;
};

/// The datasets, in opening order: each after the datasets its lookups read and after its master (which, declared
/// before it, outlives it).
struct LetterDatasets {
    explicit LetterDatasets(size_t pageRows);
    LetterDatasets(const LetterDatasets&) = delete;
    LetterDatasets& operator=(const LetterDatasets&) = delete;

    std::vector<Dataset*> all() { return {&senders, &executors, &letters, &tasks}; }

    /// Fields taken from the table, the name column spelled "Name" whatever the engine reports.
    Dataset senders{"Senders"};
    Dataset executors{"Executors"};
    /// Read by page, holding the number and the done mark for every row; reopens after every save.
    Dataset letters{"Letters"};
    /// The tasks of the current letter.
    Dataset tasks{"Tasks"};
    DataSource lettersSource{"LettersSource", letters};
};

/// A fresh database with the tables, the change log and the rows above; the datasets open on demand.
class LetterTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    /// Gives every dataset the desk's connection, the change log and the row counts, and opens them in order.
    void openAll();

    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<Connection> desk;  ///< the datasets' connection
    std::unique_ptr<Connection> other; ///< a second seat on the same database
    std::unique_ptr<Connection> logReader;
    std::unique_ptr<TestChangeLog> changeLog;
    std::unique_ptr<CountedRows> rowCounts;
    LetterDatasets data{pageRows()};
};

/// The value of the first column of the first row of `sql` as text: "(null)" for NULL, "(no row)" without a row.
std::string stored(Connection& connection, const std::string& sql);

} // namespace docreg::test
