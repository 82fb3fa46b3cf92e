// The numbering triggers in each engine's dialect.
#include "store/NumberingSchema.h"

#include "store/NumberingTemplate.h"

namespace docreg {
namespace {

// Each table named here must have the columns number, date_priem and reg_index, which the triggers
// use.
const char* const kRegisters[] = {"vhod", "vihod"};

/// The template's padding as SQL: `number` (text) with zeros before it up to `padding` digits.
std::string padded(const std::string& number, const std::string& padding, SqlDialect dialect) {
    // SQLite gets its padding by putting a run of zeros before the number and taking the last
    // `padding` characters: 7 with padding 4 ends in "0007". The run has kMaxNumberPadding zeros,
    // so a larger padding would come out short.
    std::string zeros = dialect == SqlDialect::Sqlite ? "substr('" + std::string(kMaxNumberPadding, '0') + "' || " +
                                                            number + ", -" + padding + ")"
                                                      : "lpad(" + number + ", " + padding + ", '0')";
    // A number already long enough is passed whole, since both ways of padding would cut it: 12345
    // with padding 4 would become "2345" by substr and "1234" by lpad.
    return "CASE WHEN length(" + number + ") >= " + padding + " THEN " + number + " ELSE " + zeros + " END";
}

/// The index by `pattern` of the year `year` (text of four digits) and the number `number` (text).
std::string filledIn(SqlDialect dialect, const std::string& pattern, const std::string& padding,
                     const std::string& year, const std::string& number) {
    const char* marker = dialect == SqlDialect::Sqlite ? "char" : "chr";
    // The markers go into the SQL as character codes, so they need no quoting in the statement
    // text.
    auto markerOf = [marker](char c) { return std::string(marker) + "(" + std::to_string(int(c)) + ")"; };
    // Works from the inside out: the full year, then its last two digits (2026 gives "26"), then
    // the padded number.
    return "replace(replace(replace(" + pattern + ", " + markerOf(kYearMarker) + ", " + year + "), " +
           markerOf(kShortYearMarker) + ", substr(" + year + ", 3, 2)), " + markerOf(kNumberMarker) + ", " +
           padded(number, padding, dialect) + ")";
}

void appendSqliteTrigger(const std::string& table, std::vector<std::string>& out) {
    std::string name = "'" + table + "'";
    std::string year = "strftime('%Y', coalesce(NEW.date_priem, datetime('now', 'localtime')))";
    // Used both to raise the counter and to find it again in the join below; the two must agree,
    // or the new index would be built from another row or from none.
    std::string counterYear = "CASE WHEN r.yearly THEN CAST(" + year + " AS INTEGER) ELSE 0 END";
    // An SQLite trigger cannot assign to NEW, so the row is inserted first and then updated by its
    // number. The counter is raised before that update reads it: a missing row starts at 1, and 41
    // becomes 42. An index the insert already supplies is kept and uses up no number.
    out.push_back("CREATE TRIGGER " + table + "_reg_index AFTER INSERT ON " + table +
                  " WHEN NEW.reg_index IS NULL AND EXISTS (SELECT 1 FROM numbering WHERE register_name = " + name +
                  ") BEGIN INSERT INTO numbering_counter (register_name, counter_year, last_value) SELECT " + name +
                  ", " + counterYear + ", 1 FROM numbering r WHERE r.register_name = " + name +
                  " ON CONFLICT (register_name, counter_year) DO UPDATE SET last_value = last_value + 1; UPDATE " +
                  table + " SET reg_index = (SELECT " +
                  filledIn(SqlDialect::Sqlite, "r.pattern", "r.padding", year, "CAST(c.last_value AS TEXT)") +
                  " FROM numbering r JOIN numbering_counter c ON c.register_name = r.register_name AND c.counter_year "
                  "= " +
                  counterYear + " WHERE r.register_name = " + name + ") WHERE number = NEW.number; END");
}

void appendPostgresTrigger(const std::string& table, std::vector<std::string>& out) {
    std::string name = "'" + table + "'";
    std::string function = table + "_reg_index";
    // RETURNING hands back the number from the same statement that raised the counter, so two
    // sessions inserting at once cannot get the same one: the second waits for the first one's row
    // lock. The alias c is needed because a bare last_value would be ambiguous in the conflict
    // clause.
    out.push_back("CREATE FUNCTION " + function +
                  "() RETURNS trigger LANGUAGE plpgsql AS $$DECLARE r numbering%ROWTYPE; y text; n integer; BEGIN"
                  " IF NEW.reg_index IS NOT NULL THEN RETURN NEW; END IF;"
                  " SELECT * INTO r FROM numbering WHERE register_name = " +
                  name +
                  "; IF NOT FOUND THEN RETURN NEW; END IF;"
                  " y := lpad(extract(year FROM coalesce(NEW.date_priem, localtimestamp))::integer::text, 4, '0');"
                  " INSERT INTO numbering_counter AS c (register_name, counter_year, last_value) VALUES (" +
                  name +
                  ", CASE WHEN r.yearly THEN y::integer ELSE 0 END, 1)"
                  " ON CONFLICT (register_name, counter_year) DO UPDATE SET last_value = c.last_value + 1"
                  " RETURNING last_value INTO n;"
                  " NEW.reg_index := " +
                  filledIn(SqlDialect::Postgres, "r.pattern", "r.padding", "y", "n::text") + "; RETURN NEW; END$$");
    // It has to run before the insert, because only then does the NEW the function returns become
    // the stored row.
    out.push_back("CREATE TRIGGER " + function + " BEFORE INSERT ON " + table + " FOR EACH ROW EXECUTE FUNCTION " +
                  function + "()");
}

} // namespace

// Run this once the rule, counter and register tables exist, since the indexes and triggers are
// created on them.
void appendNumberingRules(SqlDialect dialect, std::vector<std::string>& out) {
    out.push_back(std::string("CREATE UNIQUE INDEX numbering_register ON ") + kNumberingTable + " (register_name)");
    // The triggers' ON CONFLICT clause needs this unique index on exactly these two columns;
    // without it their counter statement fails.
    out.push_back(std::string("CREATE UNIQUE INDEX numbering_counter_year ON ") + kNumberingCounterTable +
                  " (register_name, counter_year)");
    for (const char* table : kRegisters) {
        // Documents without an index do not collide, as a unique index accepts many NULLs. A
        // repeated index makes the insert fail, and the counter step made for it is undone too.
        out.push_back("CREATE UNIQUE INDEX " + std::string(table) + "_reg_index_unique ON " + table + " (reg_index)");
        if (dialect == SqlDialect::Sqlite)
            appendSqliteTrigger(table, out);
        else
            appendPostgresTrigger(table, out);
    }
}

} // namespace docreg
