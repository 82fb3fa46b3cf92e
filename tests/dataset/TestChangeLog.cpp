// The dataset tests' change log: its triggers on each engine, and the feed that reads it.
#include "tests/dataset/TestChangeLog.h"

namespace docreg::test {

namespace {

/// The last note read: every note after it is a change not seen yet.
struct LogPosition final : ChangePosition {
    explicit LogPosition(int64_t note) : note(note) {}
    // Zero stands for an empty log, and since both engines number notes from 1, reading after 0
    // takes in the first note.
    int64_t note;
};

} // namespace

// The statements must run in the order returned, as the triggers refer to what comes before them.
// For two tables SQLite gets seven, the log and three triggers per table; PostgreSQL gets four,
// the log, one shared function and one trigger per table.
std::vector<std::string> changeLogStatements(Engine engine, const std::vector<std::string>& tables) {
    std::vector<std::string> statements;
    if (engine == Engine::Sqlite) {
        // AUTOINCREMENT keeps SQLite from giving a deleted note's number out again, so a later
        // note cannot land at or below a position already taken.
        statements.push_back("CREATE TABLE change_log (note INTEGER PRIMARY KEY AUTOINCREMENT, tbl TEXT, key INTEGER)");
        for (const std::string& table : tables)
            for (const char* change : {"INSERT", "UPDATE", "DELETE"})
                statements.push_back("CREATE TRIGGER " + table + "_" + change + " AFTER " + change + " ON " + table +
                                     " BEGIN INSERT INTO change_log (tbl, key) VALUES ('" + table + "', " +
                                     (std::string(change) == "DELETE" ? "OLD" : "NEW") + ".number); END");
        return statements;
    }
    statements.push_back("CREATE TABLE change_log (note bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, tbl text, "
                         "key bigint)");
    // A deleted row exists only as OLD. The function may return NULL because PostgreSQL ignores
    // the result of an AFTER row trigger.
    statements.push_back(
        "CREATE FUNCTION note_change() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
        "IF TG_OP = 'DELETE' THEN INSERT INTO change_log (tbl, key) VALUES (TG_TABLE_NAME, OLD.number); "
        "ELSE INSERT INTO change_log (tbl, key) VALUES (TG_TABLE_NAME, NEW.number); END IF; "
        "RETURN NULL; END$$");
    for (const std::string& table : tables)
        statements.push_back("CREATE TRIGGER " + table + "_changes AFTER INSERT OR UPDATE OR DELETE ON " + table +
                             " FOR EACH ROW EXECUTE FUNCTION note_change()");
    return statements;
}

std::unique_ptr<ChangePosition> TestChangeLog::position() {
    return std::make_unique<LogPosition>(integerOf(connection_, "SELECT coalesce(max(note), 0) FROM change_log"));
}

std::optional<TableChanges> TestChangeLog::changesSince(const ChangePosition& since, std::string_view table) {
    // The cast to a reference throws std::bad_cast when the position comes from another kind of
    // feed.
    int64_t from = dynamic_cast<const LogPosition&>(since).note;
    // The upper end is fixed before the keys are read. From 5 with a last note of 8, notes 6 to 8
    // are read and 8 is returned; a note 9 added in between waits for the next call.
    int64_t to = integerOf(connection_, "SELECT coalesce(max(note), 0) FROM change_log");
    TableChanges changes;
    auto rows = connection_.query("SELECT DISTINCT key FROM change_log WHERE note > ? AND note <= ? AND tbl = ? "
                                  "ORDER BY key",
                                  {Value::integer(from), Value::integer(to), Value::text(std::string(table))});
    while (rows->next())
        changes.keys.push_back(rows->integerAt(0));
    // This is the last note of the whole log, so the position also moves past notes of other
    // tables.
    changes.position = std::make_unique<LogPosition>(to);
    return changes;
}

} // namespace docreg::test
