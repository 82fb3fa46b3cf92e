// The registers' row counts and their triggers in each engine's dialect.
#include "store/RowCountSchema.h"

#include "db/Text.h"

namespace docreg {

// Builds the SQL that sets up and seeds the row counts, and checks whether a database has the
// table holding them. The first register met adds the shared objects, then each register gets its
// starting count and its triggers. The statements must run in the order returned, since the
// triggers use the shared objects.
std::vector<std::string> rowCountStatements(SqlDialect dialect, const std::vector<TableDef>& tables) {
    std::vector<std::string> out;
    for (const TableDef& table : tables) {
        if (table.keyIndexColumns.empty())
            continue;
        // An empty list marks the first register, so the shared objects are made once, and not at
        // all when no table has a key index.
        if (out.empty()) {
            // A register made again in a database that has the others (made in parts) counts anew.
            out.push_back(std::string("CREATE TABLE IF NOT EXISTS ") + kRowCountTable + " (table_name varchar(64) " +
                          (dialect == SqlDialect::Sqlite ? "PRIMARY KEY" : "NOT NULL") + ", counted bigint NOT NULL)");
            // Here a register may have many rows, so the name is indexed rather than unique.
            if (dialect == SqlDialect::Postgres) {
                out.push_back(std::string("CREATE INDEX IF NOT EXISTS register_rows_table ON ") + kRowCountTable +
                              " (table_name)");
                // Once per statement, by the rows it took or brought: a load of a million rows adds one row.
                out.push_back(std::string("CREATE OR REPLACE FUNCTION register_rows_change() RETURNS trigger LANGUAGE "
                                          "plpgsql AS $$BEGIN INSERT INTO ") +
                              kRowCountTable +
                              " SELECT TG_ARGV[0], CASE TG_OP WHEN 'INSERT' THEN 1 ELSE -1 END * count(*) FROM "
                              "changed_rows HAVING count(*) > 0; RETURN NULL; END$$");
            }
        }
        // RowCounts folds the name the same way before looking it up.
        std::string name = foldCase(table.name);
        std::string quoted = "'" + name + "'";
        // Clearing old rows first lets a rerun replace the count; otherwise the server's sum would
        // include the register twice.
        out.push_back(std::string("DELETE FROM ") + kRowCountTable + " WHERE table_name = " + quoted);
        // An empty register still gets a row with 0, which SQLite's triggers need because they
        // only update.
        out.push_back(std::string("INSERT INTO ") + kRowCountTable + " (table_name, counted) SELECT " + quoted +
                      ", count(*) FROM " + table.name);
        if (dialect == SqlDialect::Sqlite) {
            // SQLite fires these once per row, so inserting three rows takes 10 to 13.
            std::string update = std::string("UPDATE ") + kRowCountTable + " SET counted = counted ";
            out.push_back("CREATE TRIGGER register_rows_" + name + "_insert AFTER INSERT ON " + table.name + " BEGIN " +
                          update + "+ 1 WHERE table_name = " + quoted + "; END");
            out.push_back("CREATE TRIGGER register_rows_" + name + "_delete AFTER DELETE ON " + table.name + " BEGIN " +
                          update + "- 1 WHERE table_name = " + quoted + "; END");
        } else {
            // PostgreSQL allows a transition table only on a trigger for a single event, hence two
            // triggers. Deleting three rows in one statement adds one row of -3.
            for (const char* change : {"INSERT", "DELETE"})
                out.push_back(std::string("CREATE TRIGGER register_rows_") + foldCase(change) + " AFTER " + change +
                              " ON " + table.name + " REFERENCING " + (change[0] == 'I' ? "NEW" : "OLD") +
                              " TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION register_rows_change(" +
                              quoted + ")");
        }
    }
    return out;
}

bool hasRowCounts(Connection& connection) {
    // Both queries yield 1 or 0; to_regclass gives null for an absent table instead of failing.
    std::string sql = connection.dialect() == SqlDialect::Sqlite
                          ? "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"
                          : "SELECT (to_regclass(?) IS NOT NULL)::integer";
    auto rows = connection.query(sql, {Value::text(kRowCountTable)});
    return rows->next() && rows->integerAt(0) == 1;
}

} // namespace docreg
