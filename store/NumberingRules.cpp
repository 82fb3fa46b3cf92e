// Reading and writing the numbering rules and their counters with bound parameters.
#include "store/NumberingRules.h"

#include "store/NumberingSchema.h"
#include "store/NumberingTemplate.h"

#include <stdexcept>

namespace docreg {
namespace {

// The counter_year key of a sequence: the year itself when it restarts yearly (2026 gives 2026),
// else 0, one row shared by all years. The triggers compute the same key in SQL, so the two must
// change together.
int64_t counterYear(bool yearly, int year) {
    return yearly ? year : 0;
}

/// Runs `work` in the caller's transaction when one is open, else in one of its own.
template <typename Work>
void inTransaction(Connection& connection, Work work) {
    // The caller's transaction is neither committed nor rolled back here; an exception from `work`
    // passes through, and undoing is left to the caller.
    if (connection.inTransaction()) {
        work();
        return;
    }
    connection.beginTransaction();
    try {
        work();
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

} // namespace

std::optional<NumberingRule> readNumberingRule(Connection& connection, std::string_view table, int year) {
    auto rows =
        connection.query(std::string("SELECT template, yearly FROM ") + kNumberingTable + " WHERE register_name = ?",
                         {Value::text(std::string(table))});
    if (!rows->next())
        return std::nullopt;
    // The 1 stands when the counter has no row for this year yet, as before a yearly sequence's
    // first document.
    NumberingRule rule{std::string(rows->textAt(0)), rows->integerAt(1) != 0, 1};
    auto last = connection.query(std::string("SELECT last_value FROM ") + kNumberingCounterTable +
                                     " WHERE register_name = ? AND counter_year = ?",
                                 {Value::text(std::string(table)), Value::integer(counterYear(rule.yearly, year))});
    // The counter holds the last number given out, so 41 stored means 42 comes next.
    if (last->next())
        rule.nextValue = last->integerAt(0) + 1;
    return rule;
}

void writeNumberingRule(Connection& connection, std::string_view table, const NumberingRule& rule, int year) {
    // Parsed before the first statement, so a template that throws leaves the database as it was.
    // The result also supplies the pattern and padding that the triggers work from.
    NumberingPattern pattern = parseNumberingTemplate(rule.templateText, rule.yearly);
    if (rule.nextValue < 1)
        throw std::invalid_argument("Следующий номер должен быть не меньше 1.");
    Value name = Value::text(std::string(table));
    Value counted = Value::integer(counterYear(rule.yearly, year));
    inTransaction(connection, [&] {
        // Delete and insert together replace the rule whether or not there was one; the
        // transaction keeps a failure between them from losing the old rule.
        connection.execute(std::string("DELETE FROM ") + kNumberingTable + " WHERE register_name = ?", {name});
        connection.execute(std::string("INSERT INTO ") + kNumberingTable +
                               " (register_name, template, pattern, padding, yearly) VALUES (?, ?, ?, ?, ?)",
                           {name, Value::text(rule.templateText), Value::text(pattern.pattern),
                            Value::integer(pattern.padding), Value::integer(rule.yearly ? 1 : 0)});
        // Stored one lower because the trigger adds 1 before it uses the number: a next value of 1
        // is stored as 0, and 42 as 41. Counters of other years stay untouched.
        int64_t changed = connection.execute(std::string("UPDATE ") + kNumberingCounterTable +
                                                 " SET last_value = ? WHERE register_name = ? AND counter_year = ?",
                                             {Value::integer(rule.nextValue - 1), name, counted});
        // No row was updated, so this register has no counter for that key yet.
        if (changed == 0)
            connection.execute(std::string("INSERT INTO ") + kNumberingCounterTable +
                                   " (register_name, counter_year, last_value) VALUES (?, ?, ?)",
                               {name, counted, Value::integer(rule.nextValue - 1)});
    });
}

// The counters stay behind. Without a rule row the triggers leave both the index and the counter
// alone.
void removeNumberingRule(Connection& connection, std::string_view table) {
    connection.execute(std::string("DELETE FROM ") + kNumberingTable + " WHERE register_name = ?",
                       {Value::text(std::string(table))});
}

} // namespace docreg
