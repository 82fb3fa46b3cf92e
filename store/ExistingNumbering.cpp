// The numbering of a register's documents without an index, with bound parameters only.
#include "store/ExistingNumbering.h"

#include "db/DatabaseError.h"
#include "store/NumberingSchema.h"
#include "store/NumberingTemplate.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace docreg {
namespace {

// Numbers the documents in memory first and writes them last, all in one transaction. The rule is
// read, the documents without an index are collected and sorted, then grouped by the counter they
// draw on; each group claims its block of numbers at once and gets its indexes formatted. The
// clash check runs between the formatting and the updates. The groups hold pointers into the
// result's document list, so that list must not grow, shrink or be reordered once grouping has
// begun.
struct Rule {
    NumberingPattern pattern;
    bool yearly = false;
};

Rule ruleOf(Connection& connection, const Value& registerName, std::string_view table) {
    auto rows = connection.query(std::string("SELECT pattern, padding, yearly FROM ") + kNumberingTable +
                                     " WHERE register_name = ?",
                                 {registerName});
    if (!rows->next())
        throw DatabaseError("The register " + std::string(table) +
                            " has no numbering rule: set one first (\"Документ\" → \"Нумерация…\")");
    Rule rule;
    rule.pattern.pattern = std::string(rows->textAt(0));
    rule.pattern.padding = static_cast<int>(rows->integerAt(1));
    rule.yearly = rows->integerAt(2) != 0;
    return rule;
}

/// The register's documents without an index, oldest first: by year, the dated before the undated, then by date
/// and number.
std::vector<NumberedDocument> unnumbered(Connection& connection, const std::string& table, const DateTime& today) {
    // NULL and the empty string both count as no index. The order asked for here is not the final
    // one, which the sort below sets. The table name is joined into the SQL because a name cannot
    // be bound; the entry function lets through only two.
    auto rows = connection.query("SELECT number, date_priem FROM " + table +
                                 " WHERE reg_index IS NULL OR reg_index = '' ORDER BY number");
    std::vector<NumberedDocument> documents;
    // A date that does not parse leaves the document undated, just as NULL does.
    while (rows->next())
        documents.push_back(
            {rows->integerAt(0), rows->isNull(1) ? std::nullopt : DateTime::parse(rows->textAt(1)), std::string()});
    // Tuples compare member by member and false sorts before true, so dated documents lead within
    // their year. With today in 2026, document 7 of 2025-12-30, document 9 of 2026-02-01 and
    // undated document 3 come out as 7, 9, 3. The number comes last to settle equal dates.
    auto key = [&today](const NumberedDocument& document) {
        int year = document.date ? document.date->year : today.year;
        return std::make_tuple(year, !document.date, document.date ? document.date->toIsoString() : std::string(),
                               document.number);
    };
    std::sort(documents.begin(), documents.end(),
              [&key](const NumberedDocument& a, const NumberedDocument& b) { return key(a) < key(b); });
    return documents;
}

/// Claims `count` numbers of the counter of `year` and returns the last number given before them. The upsert
/// holds the counter's row until the transaction ends, as an insert's trigger does.
int64_t claimNumbers(Connection& connection, const Value& registerName, int year, int64_t count) {
    std::vector<Value> key = {registerName, Value::integer(year)};
    // A counter with no row yet starts at `count`; an existing one moves on by `count`, which
    // `excluded` carries. One statement covers both, so the whole block is taken in a single step.
    connection.execute(std::string("INSERT INTO ") + kNumberingCounterTable +
                           " AS c (register_name, counter_year, last_value) VALUES (?, ?, ?) ON CONFLICT "
                           "(register_name, counter_year) DO UPDATE SET last_value = c.last_value + "
                           "excluded.last_value",
                       {registerName, Value::integer(year), Value::integer(count)});
    // Read back in the same transaction, the value includes the block just claimed, so subtracting
    // it gives the number before. A counter at 40 with 3 claimed reads 43 and returns 40, leaving
    // 41 to 43 to hand out; a new counter returns 0.
    auto rows = connection.query(std::string("SELECT last_value FROM ") + kNumberingCounterTable +
                                     " WHERE register_name = ? AND counter_year = ?",
                                 key);
    // The upsert has just made sure of the row, so the outcome is not tested.
    rows->next();
    return rows->integerAt(0) - count;
}

/// Refuses the numbering where an index it would give is another document's already, naming the first few.
void refuseClashes(Connection& connection, const std::string& table, const std::vector<NumberedDocument>& documents) {
    constexpr size_t kNamed = 5;
    std::string clashes;
    size_t count = 0;
    for (const NumberedDocument& document : documents) {
        auto rows =
            connection.query("SELECT number FROM " + table + " WHERE reg_index = ?", {Value::text(document.regIndex)});
        if (!rows->next())
            continue;
        // Every clash is counted but only the first five are spelled out: seven clashes give five
        // named, then an ellipsis, with 7 as the total.
        if (++count <= kNamed)
            clashes += (clashes.empty() ? "" : "; ") + std::string("document ") + std::to_string(document.number) +
                       " would get " + document.regIndex + ", which document " + std::to_string(rows->integerAt(0)) +
                       " has";
    }
    if (count > 0)
        throw DatabaseError("Nothing was numbered in the register " + table + ": " + std::to_string(count) +
                            " indexes would clash with those given already (" + clashes +
                            (count > kNamed ? "; …" : "") + "). Correct the rule's next number or those indexes first");
}

} // namespace

ExistingNumbering numberExistingDocuments(Connection& connection, std::string_view table, const DateTime& today,
                                          bool dryRun) {
    // The name goes into SQL text further down, so only these two pass. This throws before the
    // transaction begins, leaving nothing to roll back.
    if (table != "vhod" && table != "vihod")
        throw DatabaseError("No register is named " + std::string(table));
    const std::string name(table);
    const Value registerName = Value::text(name);
    ExistingNumbering result;
    connection.beginTransaction();
    try {
        Rule rule = ruleOf(connection, registerName, table);
        result.documents = unnumbered(connection, name, today);
        // The map is ordered by key, which is what puts the result's counters in ascending year.
        // Pushing into each group keeps the sorted order of the documents.
        std::map<int, std::vector<NumberedDocument*>> byCounter;
        for (NumberedDocument& document : result.documents)
            byCounter[rule.yearly ? (document.date ? document.date->year : today.year) : 0].push_back(&document);
        for (auto& [year, documents] : byCounter) {
            int64_t last = claimNumbers(connection, registerName, year, static_cast<int64_t>(documents.size()));
            // Recorded before the loop below advances `last`, so the move shows the true start and
            // end of the block.
            result.counters.push_back({year, last, last + static_cast<int64_t>(documents.size())});
            // `last` is raised before use, so the first document gets the number after the
            // counter's old value. The formatter is given the document's own year even where the
            // rule keeps one counter under year 0.
            for (NumberedDocument* document : documents)
                document->regIndex =
                    formatRegIndex(rule.pattern, document->date ? document->date->year : today.year, ++last);
        }
        // Must come before the updates: the documents being numbered still have no index in the
        // table, so a row found here is one that had its index already.
        refuseClashes(connection, name, result.documents);
        for (const NumberedDocument& document : result.documents)
            connection.execute("UPDATE " + name + " SET reg_index = ? WHERE number = ?",
                               {Value::text(document.regIndex), Value::integer(document.number)});
        // A dry run has executed the same claims and updates by now, so an error they raise shows
        // up in it too.
        if (dryRun)
            connection.rollback();
        else
            connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    return result;
}

} // namespace docreg
