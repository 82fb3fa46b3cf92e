// The SQLite engine's internals: the statements a connection prepared before, kept for the next run.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// Statements prepared before and now idle, the most recently used first: a register's scroll runs the same few
/// statements again and again, and preparing one costs as much as running it.
class SqliteStatementCache {
public:
    SqliteStatementCache() = default;
    ~SqliteStatementCache();
    SqliteStatementCache(const SqliteStatementCache&) = delete;
    SqliteStatementCache& operator=(const SqliteStatementCache&) = delete;

    /// An idle statement of exactly that text, or a new one.
    sqlite3_stmt* take(sqlite3* db, std::string_view sql);
    /// Takes back a statement done with; the least recently used goes past kKept.
    void give(std::string_view sql, sqlite3_stmt* statement);

private:
    static constexpr size_t kKept = 32;
    struct Idle {
        std::string sql;
        sqlite3_stmt* statement;
    };
    std::vector<Idle> idle_;
};

} // namespace docreg
