// A table source held in memory, built by a test from known rows.
#pragma once

#include "db/TableSource.h"

#include <optional>
#include <string>
#include <vector>

namespace docreg::test {

struct MemoryTable {
    std::string name;
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<Value>> rows; ///< a value per column, integers for integer and yes/no columns
    std::optional<int64_t> counter = {};  ///< the last value the counter gave, where the source keeps one
    /// The row count the source claims, where it is to differ from the rows it gives.
    std::optional<int64_t> claimedRows = {};
    /// Thrown as a DatabaseError while the row of that index is read, to fail a load halfway.
    std::optional<size_t> failingRow = {};
};

class MemoryTableSource final : public TableSource {
public:
    explicit MemoryTableSource(std::vector<MemoryTable> tables) : tables_(std::move(tables)) {}

    /// The table of that name, to adjust before reading.
    MemoryTable& table(std::string_view name);

    std::vector<std::string> tableNames() override;
    std::vector<ColumnInfo> tableColumns(std::string_view table) override;
    int64_t rowCount(std::string_view table) override;
    std::optional<int64_t> counterValue(std::string_view table, std::string_view column) override;
    std::unique_ptr<ResultSet> readRows(std::string_view table, const std::vector<std::string>& columns) override;

private:
    std::vector<MemoryTable> tables_;
};

} // namespace docreg::test
