// The history's table and triggers in each engine's dialect, written from the table description.
#include "store/HistorySchema.h"

#include "db/SqliteConnection.h"
#include "db/Text.h"
#include "store/FileSchema.h"

namespace docreg {
namespace {

const std::string kHistory = kHistoryTable;
const std::string kEntryColumns = " (table_name, document, row_key, change_kind, field, old_value, new_value";

/// The start of an entry's INSERT, its columns up to who wrote it: on a file the desk's name follows the entry's
/// values (see writerValue), on a server the column's default names the server's user.
std::string entryInsert(SqlDialect dialect) {
    return "INSERT INTO " + kHistory + kEntryColumns + (dialect == SqlDialect::Sqlite ? ", changed_by)" : ")");
}

std::string writerValue(SqlDialect dialect) {
    return dialect == SqlDialect::Sqlite ? std::string(", ") + SqliteConnection::kDeskUserFunction + "()" : "";
}

/// The columns whose changes are recorded: the key is the entry's row_key, and what the database keeps itself
/// follows from what is recorded.
std::vector<const ColumnDef*> recordedColumns(const TableDef& table) {
    std::vector<const ColumnDef*> columns;
    for (const ColumnDef& column : table.columns)
        if (column.use != ColumnUse::KeptByDatabase && column.kind != FieldKind::Counter)
            columns.push_back(&column);
    return columns;
}

/// The column's value of the row `row` (OLD or NEW) as the history's text.
std::string valueText(SqlDialect dialect, const ColumnDef& column, const std::string& row) {
    std::string value = row + "." + column.name;
    if (column.kind == FieldKind::Boolean)
        return "CASE WHEN " + value + " THEN '1' WHEN NOT " + value + " THEN '0' END";
    if (dialect == SqlDialect::Sqlite && column.kind == FieldKind::DateTime)
        return "coalesce(datetime(" + value + "), CAST(" + value + " AS TEXT))";
    if (dialect == SqlDialect::Sqlite)
        return "CAST(" + value + " AS TEXT)";
    if (column.kind == FieldKind::DateTime)
        return "to_char(" + value + ", 'YYYY-MM-DD HH24:MI:SS')";
    return value + "::text";
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

/// The document a row of `table` belongs to.
std::string documentOf(const TableDef& table, const std::string& row) {
    return row + "." + (table.ownerColumn.empty() ? std::string("number") : table.ownerColumn);
}

/// Rows (field, old, new) of the recorded columns for an INSERT ... SELECT: for an insert or delete the values of
/// one row, led by the entry for the row itself; for a change both rows' values.
std::string changedFields(SqlDialect dialect, const TableDef& table, char kind) {
    bool both = kind == 'U';
    std::vector<std::string> tuples;
    if (!both)
        tuples.push_back(dialect == SqlDialect::Sqlite ? "SELECT NULL AS f, NULL AS o, NULL AS n"
                                                       : "(NULL::text, NULL::text, NULL::text)");
    for (const ColumnDef* column : recordedColumns(table)) {
        std::string oldValue = kind == 'I' ? "NULL" : valueText(dialect, *column, "OLD");
        std::string newValue = kind == 'D' ? "NULL" : valueText(dialect, *column, "NEW");
        std::string field = quoted(column->name);
        tuples.push_back(dialect == SqlDialect::Sqlite
                             ? "SELECT " + field + " AS f, " + oldValue + " AS o, " + newValue + " AS n"
                             : "(" + field + ", " + oldValue + ", " + newValue + ")");
    }
    std::string list;
    for (const std::string& tuple : tuples)
        list += (list.empty() ? "" : dialect == SqlDialect::Sqlite ? " UNION ALL " : ", ") + tuple;
    std::string source = dialect == SqlDialect::Sqlite ? "(" + list + ")" : "(VALUES " + list + ") AS c(f, o, n)";
    std::string which = both ? (dialect == SqlDialect::Sqlite ? "o IS NOT n" : "o IS DISTINCT FROM n")
                             : "f IS NULL OR " + std::string(kind == 'I' ? "n" : "o") + " IS NOT NULL";
    std::string keyRow = kind == 'D' ? "OLD" : "NEW";
    return entryInsert(dialect) + " SELECT " + quoted(table.name) + ", " + documentOf(table, keyRow) + ", " + keyRow +
           ".number, '" + kind + "', f, o, n" + writerValue(dialect) + " FROM " + source + " WHERE " + which + ";";
}

void appendSqliteTriggers(const TableDef& table, std::vector<std::string>& out) {
    std::string prefix = "CREATE TRIGGER doc_history_" + table.name;
    const std::pair<const char*, char> events[] = {{"INSERT", 'I'}, {"UPDATE", 'U'}, {"DELETE", 'D'}};
    for (const auto& [event, kind] : events)
        out.push_back(prefix + "_" + std::string(event) + " AFTER " + event + " ON " + table.name + " BEGIN " +
                      changedFields(SqlDialect::Sqlite, table, kind) + " END");
}

void appendPostgresTriggers(const TableDef& table, std::vector<std::string>& out) {
    std::string name = "doc_history_" + table.name;
    // The owner's rights write the history, which the users' roles may only read.
    out.push_back("CREATE FUNCTION " + name +
                  "() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$BEGIN"
                  " IF TG_OP = 'INSERT' THEN " +
                  changedFields(SqlDialect::Postgres, table, 'I') + " ELSIF TG_OP = 'UPDATE' THEN " +
                  changedFields(SqlDialect::Postgres, table, 'U') + " ELSE " +
                  changedFields(SqlDialect::Postgres, table, 'D') + " END IF; RETURN NULL; END$$");
    out.push_back("CREATE TRIGGER " + name + " AFTER INSERT OR UPDATE OR DELETE ON " + table.name +
                  " FOR EACH ROW EXECUTE FUNCTION " + name + "()");
}

} // namespace

const std::vector<ColumnDef>& historyColumns() {
    using K = FieldKind;
    static const std::vector<ColumnDef> columns = {
        {.name = "seq", .kind = K::Counter},      {.name = "table_name", .kind = K::Memo},
        {.name = "document", .kind = K::Integer}, {.name = "row_key", .kind = K::Integer},
        {.name = "change_kind", .kind = K::Memo}, {.name = "field", .kind = K::Memo},
        {.name = "old_value", .kind = K::Memo},   {.name = "new_value", .kind = K::Memo},
        {.name = "changed_by", .kind = K::Memo},  {.name = "changed_at", .kind = K::Memo},
    };
    return columns;
}

std::vector<std::string> historyTableStatements(SqlDialect dialect) {
    std::string table;
    if (dialect == SqlDialect::Sqlite) {
        // The offset of local time from UTC in minutes, for the zone that follows the local time.
        std::string offset = "CAST(round((julianday('now', 'localtime') - julianday('now')) * 1440) AS INTEGER)";
        table = "CREATE TABLE " + kHistory +
                " (seq INTEGER PRIMARY KEY AUTOINCREMENT, table_name TEXT NOT NULL, document INTEGER,"
                " row_key INTEGER NOT NULL, change_kind TEXT NOT NULL, field TEXT, old_value TEXT, new_value TEXT,"
                " changed_by TEXT NOT NULL, changed_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', "
                "'localtime') || printf('%+03d:%02d', " +
                offset + " / 60, abs(" + offset + ") % 60)))";
    } else {
        table = "CREATE TABLE " + kHistory +
                " (seq bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, table_name text NOT NULL,"
                " document integer, row_key integer NOT NULL, change_kind char(1) NOT NULL, field text,"
                " old_value text, new_value text, changed_by text NOT NULL DEFAULT session_user,"
                " changed_at text NOT NULL DEFAULT to_char(now(), 'YYYY-MM-DD HH24:MI:SSTZH:TZM'))";
    }
    // A period is read rarely and whole, by the day its time begins with: an index of the times would cost every
    // save more than it would save an auditor.
    return {table, "CREATE INDEX doc_history_document ON " + kHistory + " (document, table_name)"};
}

std::vector<std::string> historyTriggerStatements(SqlDialect dialect, const std::vector<TableDef>& tables) {
    std::vector<std::string> out;
    for (const TableDef& table : tables) {
        if (!table.keepsHistory)
            continue;
        if (dialect == SqlDialect::Sqlite)
            appendSqliteTriggers(table, out);
        else
            appendPostgresTriggers(table, out);
    }
    return out;
}

std::vector<std::string> historyTriggerDropStatements(SqlDialect dialect, const std::vector<TableDef>& tables) {
    std::vector<std::string> out;
    for (const TableDef& table : tables) {
        std::string name = "doc_history_" + table.name;
        if (dialect == SqlDialect::Sqlite) {
            for (const char* event : {"INSERT", "UPDATE", "DELETE"})
                out.push_back("DROP TRIGGER IF EXISTS " + name + "_" + event);
        } else {
            out.push_back("DROP FUNCTION IF EXISTS " + name + "() CASCADE");
        }
    }
    return out;
}

std::string fileHistoryTable(std::string_view registerName) {
    return foldCase(registerName) + kFileLogSuffix;
}

bool isFileHistoryTable(std::string_view table) {
    return table.ends_with(kFileLogSuffix);
}

std::vector<std::string> fileHistoryTriggerStatements(SqlDialect dialect) {
    const std::string files = kFileTable;
    const std::string name = "doc_history_" + files;
    // One entry of the file's name: the new one of a file added, both of a rename, the last one of a file removed.
    auto entry = [&](char kind, const char* oldName, const char* newName) {
        const char* row = kind == 'D' ? "OLD" : "NEW";
        return entryInsert(dialect) + " VALUES (" + row + ".register_name || '" + kFileLogSuffix + "', " + row +
               ".document, " + row + ".id, '" + kind + "', 'name', " + oldName + ", " + newName + writerValue(dialect) +
               ");";
    };
    if (dialect == SqlDialect::Sqlite)
        return {"CREATE TRIGGER " + name + "_INSERT AFTER INSERT ON " + files + " BEGIN " +
                    entry('I', "NULL", "NEW.name") + " END",
                "CREATE TRIGGER " + name + "_UPDATE AFTER UPDATE OF name ON " + files +
                    " WHEN OLD.name IS NOT NEW.name BEGIN " + entry('U', "OLD.name", "NEW.name") + " END",
                "CREATE TRIGGER " + name + "_DELETE AFTER DELETE ON " + files + " BEGIN " +
                    entry('D', "OLD.name", "NULL") + " END"};
    // The owner's rights write the history, as for the other tables.
    return {"CREATE FUNCTION " + name +
                "() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$BEGIN"
                " IF TG_OP = 'INSERT' THEN " +
                entry('I', "NULL", "NEW.name") + " ELSIF TG_OP = 'UPDATE' THEN " + entry('U', "OLD.name", "NEW.name") +
                " ELSE " + entry('D', "OLD.name", "NULL") + " END IF; RETURN NULL; END$$",
            "CREATE TRIGGER " + name + " AFTER INSERT OR DELETE ON " + files + " FOR EACH ROW EXECUTE FUNCTION " +
                name + "()",
            "CREATE TRIGGER " + name + "_rename AFTER UPDATE OF name ON " + files +
                " FOR EACH ROW WHEN (OLD.name IS DISTINCT FROM NEW.name) EXECUTE FUNCTION " + name + "()"};
}

bool hasFileHistory(Connection& connection) {
    std::string trigger = "doc_history_" + std::string(kFileTable);
    std::string sql = connection.dialect() == SqlDialect::Sqlite
                          ? "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?"
                          : "SELECT count(*) FROM pg_trigger WHERE tgname = ?";
    auto rows = connection.query(
        sql, {Value::text(connection.dialect() == SqlDialect::Sqlite ? trigger + "_INSERT" : trigger)});
    return rows->next() && rows->integerAt(0) > 0;
}

bool hasHistory(Connection& connection) {
    std::string sql = connection.dialect() == SqlDialect::Sqlite
                          ? "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"
                          : "SELECT (to_regclass(?) IS NOT NULL)::integer";
    auto rows = connection.query(sql, {Value::text(kHistory)});
    return rows->next() && rows->integerAt(0) == 1;
}

} // namespace docreg
