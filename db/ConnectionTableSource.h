// A database reached through its connection, read as a table source (the source of a copy between engines).
#pragma once

#include "db/TableSource.h"

namespace docreg {

/// Reads in one transaction, so the rows, counts and counters all come from one state of the database: on
/// PostgreSQL a read-only snapshot; on SQLite the transaction holds the write lock, so other desks' saves wait
/// until the source is destroyed. Rows are streamed in the engine's own order, so memory stays flat however long
/// a table is.
class ConnectionTableSource final : public TableSource {
public:
    /// `connection` must outlive the source and not be inside a transaction.
    explicit ConnectionTableSource(Connection& connection);
    ~ConnectionTableSource() override;
    ConnectionTableSource(const ConnectionTableSource&) = delete;
    ConnectionTableSource& operator=(const ConnectionTableSource&) = delete;

    std::vector<std::string> tableNames() override;
    std::vector<ColumnInfo> tableColumns(std::string_view table) override;
    int64_t rowCount(std::string_view table) override;
    std::optional<int64_t> counterValue(std::string_view table, std::string_view column) override;
    std::unique_ptr<ResultSet> readRows(std::string_view table, const std::vector<std::string>& columns) override;
    Connection* database() override { return &connection_; }

private:
    Connection& connection_;
};

} // namespace docreg
