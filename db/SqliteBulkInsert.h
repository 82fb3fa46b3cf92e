// The SQLite engine's internals: a bulk load as one prepared INSERT run once per row.
#pragma once

#include "db/Connection.h"
#include "db/SqliteStatement.h"

#include <string>
#include <vector>

namespace docreg {

class SqliteBulkInsert final : public BulkInsert {
public:
    /// Its statement is its own: the load may outlive the connection's cache.
    SqliteBulkInsert(sqlite3* db, std::string_view table, const std::vector<std::string>& columns);
    void addRow(const std::vector<Value>& values) override;
    void finish() override {}

private:
    SqliteStatement statement_;
};

} // namespace docreg
