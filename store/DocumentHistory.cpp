// The history read back: a document's entries with its assignments' and files', and the renames of what it refers
// to, or a period's entries.
#include "store/DocumentHistory.h"

#include "db/DatabaseError.h"
#include "db/Text.h"
#include "store/HistorySchema.h"
#include "store/Schema.h"

#include <algorithm>
#include <map>
#include <set>

namespace docreg {
namespace {

// Reads the history table back through one query head, kSelect, to which each reader appends its
// own conditions. Every public function first calls requireHistory, then binds its values as
// parameters. A document's history takes two passes: its own entries and those of its owned tables
// and files come first, and the reference keys found in them decide which renames to fetch.
// readEntries takes columns by position, so a change to this column list must be matched there.
const std::string kSelect = std::string("SELECT seq, table_name, document, row_key, change_kind, field, old_value,"
                                        " new_value, changed_by, changed_at FROM ") +
                            kHistoryTable;

// A null stays apart from an empty text: null gives nullopt, "" gives an empty string.
std::optional<std::string> optionalText(ResultSet& rows, int column) {
    if (rows.isNull(column))
        return std::nullopt;
    return std::string(rows.textAt(column));
}

// Appends to `out` and never clears it, so several queries can gather into one list. A null
// document becomes 0 and an empty kind 'U'.
void readEntries(Connection& connection, const std::string& sql, const std::vector<Value>& parameters,
                 std::vector<HistoryEntry>& out) {
    auto rows = connection.query(sql, parameters);
    while (rows->next())
        out.push_back({.seq = rows->integerAt(0),
                       .table = std::string(rows->textAt(1)),
                       .document = rows->isNull(2) ? 0 : rows->integerAt(2),
                       .rowKey = rows->integerAt(3),
                       .kind = rows->textAt(4).empty() ? 'U' : rows->textAt(4)[0],
                       .field = optionalText(*rows, 5),
                       .oldValue = optionalText(*rows, 6),
                       .newValue = optionalText(*rows, 7),
                       .who = std::string(rows->textAt(8)),
                       .when = std::string(rows->textAt(9))});
}

// 3 gives "?, ?, ?". 0 would give an empty IN list; both callers pass at least 1.
std::string placeholders(size_t count) {
    std::string list;
    for (size_t i = 0; i < count; ++i)
        list += i ? ", ?" : "?";
    return list;
}

void requireHistory(Connection& connection) {
    if (!hasHistory(connection))
        throw DatabaseError("The database keeps no history of changes; docreg-db upgrade adds it.");
}

} // namespace

std::vector<HistoryEntry> readDocumentHistory(Connection& connection, const std::string& registerTable,
                                              int64_t document) {
    requireHistory(connection);
    std::vector<const TableDef*> tables = {&tableOfSchema(registerTable)};
    for (const TableDef& table : documentSchema())
        if (table.ownerTable == registerTable)
            tables.push_back(&table);
    // The order follows the question marks: the document, then the table names. The files' name is
    // bound besides `tables`, hence size() + 1 marks below.
    std::vector<Value> parameters = {Value::integer(document), Value::text(fileHistoryTable(registerTable))};
    for (const TableDef* table : tables)
        parameters.push_back(Value::text(table->name));
    std::vector<HistoryEntry> entries;
    readEntries(connection, kSelect + " WHERE document = ? AND table_name IN (" + placeholders(tables.size() + 1) + ")",
                parameters, entries);

    // The reference entries the document's values have named, by the list's name column.
    std::map<std::pair<std::string, std::string>, std::set<int64_t>> named;
    // Old and new values both count: a reference changed from 3 to 7 brings in the renames of
    // both. The keys are collected before any rename is read, because readEntries grows `entries`
    // and would invalidate this loop.
    for (const HistoryEntry& entry : entries)
        for (const TableDef* table : tables)
            for (const LookupColumnDef& lookup : table->lookups)
                if (table->name == entry.table && entry.field == lookup.keyColumn &&
                    tableOfSchema(lookup.table).fieldsFromDatabase)
                    for (const std::optional<std::string>& value : {entry.oldValue, entry.newValue})
                        if (std::optional<int64_t> key = value ? parseInteger(*value) : std::nullopt)
                            named[{lookup.table, lookup.resultColumn}].insert(*key);
    for (const auto& [list, keys] : named) {
        std::vector<Value> renamed = {Value::text(list.first), Value::text(list.second)};
        for (int64_t key : keys)
            renamed.push_back(Value::integer(key));
        readEntries(connection,
                    kSelect + " WHERE table_name = ? AND change_kind = 'U' AND field = ? AND document IN (" +
                        placeholders(keys.size()) + ")",
                    renamed, entries);
    }
    // The queries above set no order and their results lie one after another, so only this sort by
    // seq puts the renames among the document's own entries.
    std::sort(entries.begin(), entries.end(),
              [](const HistoryEntry& a, const HistoryEntry& b) { return a.seq > b.seq; });
    return entries;
}

std::vector<HistoryEntry> readPeriodHistory(Connection& connection, const HistoryPeriod& period) {
    requireHistory(connection);
    std::string where;
    std::vector<Value> parameters;
    // Adds a condition and its value together, which keeps marks and parameters in step. With no
    // bounds given, `where` stays empty and the whole history is read.
    auto add = [&](const std::string& condition, std::string value) {
        where += (where.empty() ? " WHERE " : " AND ") + condition;
        parameters.push_back(Value::text(std::move(value)));
    };
    // The entries' times lead with their date in a fixed form, so comparing that text compares days.
    if (period.from)
        add("substr(changed_at, 1, 10) >= ?", *period.from);
    // An entry made at 17:00 on the last day counts: its first ten characters equal the bound,
    // while its full text would compare greater.
    if (period.to)
        add("substr(changed_at, 1, 10) <= ?", *period.to);
    if (period.user)
        add("changed_by = ?", *period.user);
    std::vector<HistoryEntry> entries;
    readEntries(connection, kSelect + where + " ORDER BY seq", parameters, entries);
    return entries;
}

// Entries of `isoDate` itself stay, as the comparison is strict.
int64_t trimHistory(Connection& connection, const std::string& isoDate) {
    requireHistory(connection);
    return connection.execute(std::string("DELETE FROM ") + kHistoryTable + " WHERE substr(changed_at, 1, 10) < ?",
                              {Value::text(isoDate)});
}

} // namespace docreg
