// The change log's tables and triggers in each engine's dialect.
#include "store/ChangeLogSchema.h"

#include "db/Text.h"

namespace docreg {
namespace {

/// A random epoch, new each time the log starts.
const char* epochExpression(SqlDialect dialect) {
    // SQLite's random() is a signed 64-bit number; the mask clears its sign bit, so -1 becomes
    // 9223372036854775807 and an epoch is never negative. PostgreSQL's random() lies from 0 up to
    // but not including 1, so it is scaled up before the cast to bigint.
    return dialect == SqlDialect::Sqlite ? "(random() & 9223372036854775807)" : "(random() * 9007199254740991)::bigint";
}

// Gives a fresh log a newest entry at once: max(seq) has a value, and a position can be taken
// before any row has changed.
const std::string kStartEntry =
    std::string("INSERT INTO ") + kChangeLogTable + " (table_name, row_key, change_kind) VALUES ('', 0, 'S')";

// Quotes inside `text` are not doubled, so it suits only names without an apostrophe, such as the
// schema's table names.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// SQLite has one set of trigger names for the whole database, so each name carries the table's.
// The table name is written into the trigger body as a literal, folded, because readers look it up
// folded.
void appendSqliteTriggers(const TableDef& table, std::vector<std::string>& out) {
    std::string logged = quoted(foldCase(table.name));
    std::string append = std::string("INSERT INTO ") + kChangeLogTable + " (table_name, row_key, change_kind) ";
    std::string prefix = "CREATE TRIGGER change_log_" + foldCase(table.name);
    // The triggers run AFTER the change, when NEW.number already holds the key the database gave
    // the row.
    out.push_back(prefix + "_insert AFTER INSERT ON " + table.name + " BEGIN " + append + "VALUES (" + logged +
                  ", NEW.number, 'I'); END");
    // A row given another number is gone under its old one.
    out.push_back(prefix + "_update AFTER UPDATE ON " + table.name + " BEGIN " + append + "SELECT " + logged +
                  ", OLD.number, 'D' WHERE OLD.number IS NOT NEW.number; " + append + "VALUES (" + logged +
                  ", NEW.number, 'U'); END");
    out.push_back(prefix + "_delete AFTER DELETE ON " + table.name + " BEGIN " + append + "VALUES (" + logged +
                  ", OLD.number, 'D'); END");
}

// PostgreSQL trigger names belong to their table, so the same two names serve every table. The
// folded table name goes in as the trigger's argument, which lets one pair of functions log for
// all of them.
void appendPostgresTriggers(const TableDef& table, std::vector<std::string>& out) {
    std::string logged = quoted(foldCase(table.name));
    // An update that changes number 5 to 7 makes the function write 'D' for 5 and then 'U' for 7;
    // an update that keeps the number writes the 'U' alone.
    out.push_back("CREATE TRIGGER change_log_row AFTER INSERT OR UPDATE OR DELETE ON " + table.name +
                  " FOR EACH ROW EXECUTE FUNCTION change_log_row(" + logged + ")");
    // A statement trigger fires even when the statement changed no row, so a notification is a
    // hint to read the log and not proof of a change.
    out.push_back("CREATE TRIGGER change_log_notify AFTER INSERT OR UPDATE OR DELETE ON " + table.name +
                  " FOR EACH STATEMENT EXECUTE FUNCTION change_log_notify(" + logged + ")");
}

std::vector<std::string> sqliteStatements(const std::vector<TableDef>& tables) {
    // No AUTOINCREMENT: the newest entry is never trimmed, so a number is never given twice. SQLite lets one
    // writer at a time hold the database, so entries become visible in the order of their numbers.
    std::vector<std::string> out = {
        std::string("CREATE TABLE ") + kChangeLogTable +
            " (seq INTEGER PRIMARY KEY, table_name TEXT NOT NULL, row_key INTEGER NOT NULL,"
            " change_kind TEXT NOT NULL, changed_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')),"
            " stamp INTEGER NOT NULL DEFAULT (random()))",
        std::string("CREATE TABLE ") + kChangeLogStateTable + " (epoch INTEGER NOT NULL, trimmed_seq INTEGER NOT NULL)",
        std::string("INSERT INTO ") + kChangeLogStateTable + " (epoch, trimmed_seq) VALUES (" +
            epochExpression(SqlDialect::Sqlite) + ", 0)",
    };
    // The log's table is made by the statements above, ahead of the triggers that write to it.
    for (const TableDef& table : tables)
        appendSqliteTriggers(table, out);
    out.push_back(kStartEntry);
    return out;
}

std::vector<std::string> postgresStatements(const std::vector<TableDef>& tables) {
    // left(TG_OP, 1) turns INSERT into 'I' and UPDATE into 'U', the same letters the SQLite
    // triggers write. Each entry takes its transaction's id by default, so the triggers need not
    // pass it, and now() stamps all entries of one transaction with the time it began.
    std::vector<std::string> out = {
        std::string("CREATE TABLE ") + kChangeLogTable +
            " (seq bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, table_name text NOT NULL,"
            " row_key integer NOT NULL, change_kind char(1) NOT NULL,"
            " changed_at timestamptz NOT NULL DEFAULT now(), xact_id xid8 NOT NULL DEFAULT pg_current_xact_id())",
        std::string("CREATE INDEX change_log_xact_id ON ") + kChangeLogTable + " (xact_id)",
        std::string("CREATE TABLE ") + kChangeLogStateTable +
            " (epoch bigint NOT NULL, trimmed_seq bigint NOT NULL, trimmed_xact xid8 NOT NULL)",
        std::string("INSERT INTO ") + kChangeLogStateTable + " (epoch, trimmed_seq, trimmed_xact) VALUES (" +
            epochExpression(SqlDialect::Postgres) + ", 0, '0')",
        std::string("CREATE FUNCTION change_log_row() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN"
                    " IF TG_OP = 'DELETE' OR (TG_OP = 'UPDATE' AND OLD.number IS DISTINCT FROM NEW.number) THEN"
                    " INSERT INTO ") +
            kChangeLogTable +
            " (table_name, row_key, change_kind) VALUES (TG_ARGV[0], OLD.number, 'D');"
            " END IF;"
            " IF TG_OP <> 'DELETE' THEN INSERT INTO " +
            kChangeLogTable +
            " (table_name, row_key, change_kind) VALUES (TG_ARGV[0], NEW.number, left(TG_OP, 1)); END IF;"
            " RETURN NULL; END$$",
        std::string("CREATE FUNCTION change_log_notify() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN"
                    " PERFORM pg_notify('") +
            kChangeLogChannel + "', TG_ARGV[0]); RETURN NULL; END$$",
    };
    // CREATE TRIGGER looks its function up at once on PostgreSQL, so both functions have to be
    // made before this loop's statements run.
    for (const TableDef& table : tables)
        appendPostgresTriggers(table, out);
    out.push_back(kStartEntry);
    return out;
}

/// Runs `statements` all or nothing: in the caller's transaction when one is open, else in one of their own.
void runAllOrNothing(Connection& connection, const std::vector<std::string>& statements) {
    // Read once before anything begins: after beginTransaction the connection would report a
    // transaction either way, and the owner could no longer be told.
    bool own = !connection.inTransaction();
    if (own)
        connection.beginTransaction();
    try {
        for (const std::string& statement : statements)
            connection.execute(statement);
        // The commit stands inside the try, so a commit that fails is rolled back like a failed
        // statement.
        if (own)
            connection.commit();
    } catch (...) {
        // In a caller's transaction the error is only passed on; rolling back here would throw
        // away the caller's earlier work too.
        if (own)
            connection.rollback();
        throw;
    }
}

} // namespace

std::vector<std::string> changeLogStatements(SqlDialect dialect, const std::vector<TableDef>& tables) {
    return dialect == SqlDialect::Sqlite ? sqliteStatements(tables) : postgresStatements(tables);
}

// Makes only triggers. On PostgreSQL they call the functions that changeLogStatements creates, so
// a database without those refuses them.
std::vector<std::string> changeLogTriggerStatements(SqlDialect dialect, const std::vector<TableDef>& tables) {
    std::vector<std::string> out;
    for (const TableDef& table : tables)
        dialect == SqlDialect::Sqlite ? appendSqliteTriggers(table, out) : appendPostgresTriggers(table, out);
    return out;
}

// Both tables must be there. On PostgreSQL to_regclass gives null for an unknown name, so each
// test adds 0 or 1 and only a sum of 2 counts as a log.
bool hasChangeLog(Connection& connection) {
    std::string sql = connection.dialect() == SqlDialect::Sqlite
                          ? "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (?, ?)"
                          : "SELECT (to_regclass(?) IS NOT NULL)::integer + (to_regclass(?) IS NOT NULL)::integer";
    auto rows = connection.query(sql, {Value::text(kChangeLogTable), Value::text(kChangeLogStateTable)});
    return rows->next() && rows->integerAt(0) == 2;
}

void restartChangeLog(Connection& connection) {
    SqlDialect dialect = connection.dialect();
    // Positions of the old epoch fail on the epoch alone; the new one starts untrimmed (SQLite numbers anew).
    std::string untrimmed = dialect == SqlDialect::Sqlite ? "trimmed_seq = 0" : "trimmed_seq = 0, trimmed_xact = '0'";
    // The start entry comes after the DELETE, which would otherwise remove it and leave the log
    // without a newest entry. Running all three together keeps a reader from meeting a new epoch
    // over the old entries.
    runAllOrNothing(connection, {
                                    std::string("UPDATE ") + kChangeLogStateTable +
                                        " SET epoch = " + epochExpression(dialect) + ", " + untrimmed,
                                    std::string("DELETE FROM ") + kChangeLogTable,
                                    kStartEntry,
                                });
}

} // namespace docreg
