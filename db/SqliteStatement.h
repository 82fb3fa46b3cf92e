// The SQLite engine's internals: one prepared statement with its parameters bound, and the engine's error.
#pragma once

#include "db/DatabaseError.h"

#include "db/Value.h"

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

namespace docreg {

class SqliteStatementCache;

/// The connection's last error, in SQLite's own words, as a DatabaseError: DiskFailure for any I/O error.
DatabaseError sqliteError(sqlite3* db);
[[noreturn]] void throwSqliteError(sqlite3* db);
/// Prepares `sql` (`flags` as sqlite3_prepare_v3 takes them). Preparing may wait for another connection's lock
/// (to read the schema, or a virtual table's settings); a wait the observer cancelled fails as Cancelled.
sqlite3_stmt* prepareSqliteStatement(sqlite3* db, std::string_view sql, unsigned flags);

/// One statement, from the connection's cache and back to it when done; without a cache, its own.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql, SqliteStatementCache* cache);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bind(const std::vector<Value>& parameters);
    /// Steps once: true on a row, false when done.
    bool step();

    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3* db_;
    SqliteStatementCache* cache_;
    std::string sql_;
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace docreg
