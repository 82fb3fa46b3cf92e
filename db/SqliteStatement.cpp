// Preparing, binding and stepping one SQLite statement.
#include "db/SqliteStatement.h"

#include "db/DatabaseError.h"
#include "db/SqliteBusyWait.h"
#include "db/SqliteStatementCache.h"

namespace docreg {

// Takes one SQLite statement from its text to its rows: prepared or taken from the cache, bound,
// stepped, then given back or finalized. Failures of SQLite calls become a DatabaseError made from
// the connection's last error, so it has to be read before another call on that connection
// replaces it. Preparing and stepping both end the busy wait straight after the SQLite call, and
// look at whether it was cancelled only if the call did not succeed.
DatabaseError sqliteError(sqlite3* db) {
    // Without a connection there is nothing to ask for a message. Further down, the low byte of an
    // extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 & 0xff gives 10,
    // SQLITE_IOERR.
    if (!db)
        return DatabaseError("out of memory");
    // Every kind of I/O error: a read or a write the operating system refused, a lock it could not take.
    if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_IOERR)
        return DatabaseError::ofKind(DatabaseErrorKind::DiskFailure, sqlite3_errmsg(db));
    return DatabaseError(sqlite3_errmsg(db));
}

void throwSqliteError(sqlite3* db) {
    throw sqliteError(db);
}

sqlite3_stmt* prepareSqliteStatement(sqlite3* db, std::string_view sql, unsigned flags) {
    sqlite3_stmt* statement = nullptr;
    // The length is passed because a string_view need not end in a zero byte. With no tail
    // pointer, text after the first statement is ignored.
    int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &statement, nullptr);
    bool cancelled = SqliteBusyWait::endAfterStep(db);
    if (rc == SQLITE_OK)
        return statement;
    if (cancelled)
        throw DatabaseError::waitCancelled(true, "The wait for the database file's lock was cancelled");
    throwSqliteError(db);
}

// Keeps its own copy of the text, since the destructor needs it as the cache's key when the
// caller's view may be gone.
SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql, SqliteStatementCache* cache)
    : db_(db), cache_(cache), sql_(sql) {
    if (cache)
        stmt_ = cache->take(db, sql);
    else
        stmt_ = prepareSqliteStatement(db, sql, 0);
}

// A cached statement goes back even after a failed step, so the cache must outlive this object.
SqliteStatement::~SqliteStatement() {
    if (cache_)
        cache_->give(sql_, stmt_);
    else
        sqlite3_finalize(stmt_);
}

void SqliteStatement::bind(const std::vector<Value>& parameters) {
    // SQLite reports the highest parameter number, so a statement using ?1 twice expects one
    // value. Too few values would otherwise leave the rest as NULL.
    if (static_cast<int>(parameters.size()) != sqlite3_bind_parameter_count(stmt_))
        throw DatabaseError("The statement expects " + std::to_string(sqlite3_bind_parameter_count(stmt_)) +
                            " parameters, " + std::to_string(parameters.size()) + " were given");
    for (size_t i = 0; i < parameters.size(); ++i) {
        // SQLite counts parameters from 1, so parameters[0] goes to ?1.
        int index = static_cast<int>(i) + 1;
        const Value& value = parameters[i];
        int rc;
        if (value.isNull())
            rc = sqlite3_bind_null(stmt_, index);
        else if (value.isInteger())
            rc = sqlite3_bind_int64(stmt_, index, value.asInteger());
        else if (value.isBlob())
            rc = sqlite3_bind_blob64(stmt_, index, value.asBlob().data(), value.asBlob().size(), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_text(stmt_, index, value.asText().data(), static_cast<int>(value.asText().size()),
                                   SQLITE_TRANSIENT);
        if (rc != SQLITE_OK)
            throwSqliteError(db_);
    }
}

bool SqliteStatement::step() {
    int rc = sqlite3_step(stmt_);
    bool cancelled = SqliteBusyWait::endAfterStep(db_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // A statement that gave up waiting for the lock has written nothing.
    if (cancelled)
        throw DatabaseError::waitCancelled(true, "The wait for the database file's lock was cancelled");
    throwSqliteError(db_);
}

} // namespace docreg
