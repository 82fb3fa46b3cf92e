// Checking a database made as a copy: SQLite's own integrity check and the rows of every table counted.
#include "store/CopyCheck.h"

#include "db/DatabaseError.h"
#include "store/RowCounts.h"
#include "store/Schema.h"

namespace docreg {

// SQLite's integrity check comes first and throws on any problem, so the counting that follows
// works on a file that passed it. Every table of the schema is then counted and compared with its
// kept count. Mismatches are gathered and thrown together after the loop, so one error names every
// table that differs.
std::vector<TableCount> checkCopy(Connection& copy, const std::string& name) {
    if (copy.dialect() == SqlDialect::Sqlite) {
        auto rows = copy.query("PRAGMA integrity_check(20)");
        std::string problems;
        while (rows->next())
            if (rows->textAt(0) != "ok")
                problems += (problems.empty() ? "" : "; ") + std::string(rows->textAt(0));
        if (!problems.empty())
            throw DatabaseError("'" + name + "' is damaged: " + problems);
    }
    RowCounts kept(copy);
    std::vector<TableCount> counts;
    std::string wrong;
    for (const TableDef& table : documentSchema()) {
        auto rows = copy.query("SELECT count(*) FROM " + table.name);
        rows->next();
        int64_t counted = rows->integerAt(0);
        // A table without a kept count is compared with itself and cannot fail. A kept 120 against
        // 118 rows is reported as counting 120 and holding 118.
        int64_t expected = kept.rowCount(table.name).value_or(counted);
        if (counted != expected)
            wrong += (wrong.empty() ? "" : ", ") + table.name + " (it counts " + std::to_string(expected) +
                     ", it holds " + std::to_string(counted) + ")";
        counts.push_back({table.name, expected, counted});
    }
    if (!wrong.empty())
        throw DatabaseError("'" + name + "' does not hold the rows its registers count: " + wrong);
    return counts;
}

} // namespace docreg
