// A connection's idle prepared statements, most recently used first.
#include "db/SqliteStatementCache.h"

#include "db/SqliteStatement.h"

namespace docreg {

SqliteStatementCache::~SqliteStatementCache() {
    for (const Idle& idle : idle_)
        sqlite3_finalize(idle.statement);
}

sqlite3_stmt* SqliteStatementCache::take(sqlite3* db, std::string_view sql) {
    for (auto it = idle_.begin(); it != idle_.end(); ++it)
        if (it->sql == sql) {
            sqlite3_stmt* statement = it->statement;
            idle_.erase(it);
            return statement;
        }
    return prepareSqliteStatement(db, sql, SQLITE_PREPARE_PERSISTENT);
}

void SqliteStatementCache::give(std::string_view sql, sqlite3_stmt* statement) {
    // A failed step has been reported already; reset only says it again.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    idle_.insert(idle_.begin(), {std::string(sql), statement});
    if (idle_.size() > kKept) {
        sqlite3_finalize(idle_.back().statement);
        idle_.pop_back();
    }
}

} // namespace docreg
