// The document tables carried from a table source into a new database: matched by name, loaded in bulk,
// counters moved on, and counted again before the transaction commits.
#include "store/DocumentTransfer.h"

#include "db/DatabaseError.h"
#include "db/Text.h"
#include "store/ChangeLogSchema.h"
#include "store/FileSchema.h"
#include "store/FileTransfer.h"
#include "store/HistorySchema.h"
#include "store/RowCountSchema.h"
#include "store/Schema.h"
#include "store/SchemaDdl.h"
#include "store/SchemaVersion.h"
#include "store/TextSearchSchema.h"

#include <algorithm>
#include <optional>

namespace docreg {
namespace {

constexpr int64_t kProgressRows = 5000;

/// Whether values of a source column of one kind keep their meaning in a column of another.
bool fits(FieldKind source, FieldKind target) {
    switch (target) {
    case FieldKind::Counter:
    case FieldKind::Integer:
        return source == FieldKind::Counter || source == FieldKind::Integer;
    case FieldKind::Boolean:
        // Some files keep a yes/no as a number; any value but 0 is yes.
        return source == FieldKind::Boolean || source == FieldKind::Integer;
    case FieldKind::DateTime:
        return source == FieldKind::DateTime;
    case FieldKind::Text:
    case FieldKind::Memo:
        return source == FieldKind::Text || source == FieldKind::Memo;
    }
    return false;
}

/// A name among `names` that matches `wanted` without regard to case, the exact spelling first.
const std::string* findName(const std::vector<std::string>& names, std::string_view wanted) {
    auto exact = std::find(names.begin(), names.end(), wanted);
    if (exact != names.end())
        return &*exact;
    for (const std::string& name : names)
        if (equalsIgnoreCase(name, wanted))
            return &name;
    return nullptr;
}

/// One column that is carried: its name on each side and how its values are taken.
struct ColumnMove {
    std::string target;
    std::string source;
    FieldKind kind;
    int size; ///< characters a Text column takes
};

/// One table that is carried, and the target's definition of it.
struct TableMove {
    TableDef target;
    std::string source;
    std::vector<ColumnMove> columns;
    std::optional<size_t> counter; ///< the counter key among `columns`
};

struct TransferPlan {
    std::vector<TableMove> tables;
    /// The source's history, carried as it is after the tables; none from a source without one.
    std::optional<TableMove> history;
    std::vector<TableDef> schema; ///< everything the target gets, bookkeeping tables included
    TransferResult result;
};

void joinInto(std::string& out, const std::string& text) {
    out += (out.empty() ? "" : ", ") + text;
}

/// The history copied column by column under its own name `source`.
TableMove historyMove(const std::string& source) {
    TableMove move{{.name = kHistoryTable, .columns = historyColumns()}, source, {}, 0};
    for (const ColumnDef& column : historyColumns())
        move.columns.push_back({column.name, column.name, column.kind, column.size});
    return move;
}

/// Matches the schema against the source; an error listing every missing or unfitting table and column.
TransferPlan planTransfer(TableSource& source) {
    TransferPlan plan;
    std::vector<std::string> sourceTables = source.tableNames();
    std::vector<const std::string*> matchedTables;
    std::string missingTables, missingColumns, unfitting;
    for (const TableDef& table : documentSchema()) {
        const std::string* found = findName(sourceTables, table.name);
        if (found)
            matchedTables.push_back(found);
        if (!found) {
            // A list a later version added starts empty in the target.
            if (table.addedIn == 1)
                joinInto(missingTables, table.name);
            plan.schema.push_back(table);
            continue;
        }
        TableMove move{table, *found, {}, std::nullopt};
        std::vector<ColumnInfo> columns = source.tableColumns(*found);
        std::vector<std::string> sourceColumns;
        for (const ColumnInfo& column : columns)
            sourceColumns.push_back(column.name);
        std::vector<const std::string*> matchedColumns;
        for (ColumnDef& column : move.target.columns) {
            const std::string* name = findName(sourceColumns, column.name);
            if (!name) {
                if (column.required)
                    joinInto(missingColumns, table.name + "." + column.name);
                continue;
            }
            matchedColumns.push_back(name);
            const ColumnInfo& info = columns[static_cast<size_t>(name - sourceColumns.data())];
            if (!fits(info.kind, column.kind)) {
                joinInto(unfitting, table.name + "." + column.name + " is " + std::string(fieldKindName(info.kind)) +
                                        ", not " + std::string(fieldKindName(column.kind)));
                continue;
            }
            // A wider text column in the source widens the target's, so that no text is cut.
            if (column.kind == FieldKind::Text && info.kind == FieldKind::Memo) {
                column.kind = FieldKind::Memo;
                column.size = 0;
            } else if (column.kind == FieldKind::Text && info.size > column.size)
                column.size = info.size;
            if (column.kind == FieldKind::Counter && !move.counter)
                move.counter = move.columns.size();
            move.columns.push_back({column.name, *name, column.kind, column.size});
        }
        for (const std::string& name : sourceColumns)
            if (std::find(matchedColumns.begin(), matchedColumns.end(), &name) == matchedColumns.end())
                plan.result.leftBehind.push_back("column " + table.name + "." + name);
        plan.schema.push_back(move.target);
        plan.tables.push_back(std::move(move));
    }
    for (const std::string& name : sourceTables) {
        if (std::find(matchedTables.begin(), matchedTables.end(), &name) != matchedTables.end())
            continue;
        // The copy counts its registers' rows anew as it is made, builds its own text index, and records its own
        // schema version.
        if (equalsIgnoreCase(name, kRowCountTable) || equalsIgnoreCase(name, kSchemaVersionTable) ||
            isTextSearchTable(name))
            continue;
        if (equalsIgnoreCase(name, kHistoryTable)) {
            plan.history = historyMove(name);
            continue;
        }
        // The documents' files travel apart from the rows, chunk by chunk.
        if (equalsIgnoreCase(name, kFileTable) || equalsIgnoreCase(name, kFileChunkTable))
            continue;
        if (equalsIgnoreCase(name, kChangeLogTable) || equalsIgnoreCase(name, kChangeLogStateTable))
            plan.result.startedFresh.push_back(name);
        else
            plan.result.leftBehind.push_back("table " + name);
    }

    std::string problems;
    if (!missingTables.empty())
        problems += "It lacks the tables " + missingTables + ".";
    if (!missingColumns.empty())
        problems += std::string(problems.empty() ? "" : " ") + "It lacks the columns " + missingColumns + ".";
    if (!unfitting.empty())
        problems += std::string(problems.empty() ? "" : " ") + "Columns of another kind: " + unfitting + ".";
    if (!problems.empty())
        throw DatabaseError("The source holds no registers of this program. " + problems);
    return plan;
}

/// "vhod number 12", or "vhod row 12" for a table without a counter.
std::string rowName(const TableMove& table, const std::vector<Value>& row, int64_t ordinal) {
    if (table.counter && row[*table.counter].isInteger())
        return table.target.name + " " + table.columns[*table.counter].target + " " +
               std::to_string(row[*table.counter].asInteger());
    return table.target.name + " row " + std::to_string(ordinal);
}

int64_t countRows(Connection& connection, const std::string& table) {
    auto rows = connection.query("SELECT count(*) FROM " + table);
    rows->next();
    return rows->integerAt(0);
}

/// Loads one table; returns how many rows went in and the highest counter key among them.
std::pair<int64_t, int64_t> loadTable(TableSource& source, Connection& target, const TableMove& table,
                                      int64_t rowsInSource, const TransferProgressHandler& progress) {
    std::vector<std::string> sourceColumns, targetColumns;
    for (const ColumnMove& column : table.columns) {
        sourceColumns.push_back(column.source);
        targetColumns.push_back(column.target);
    }
    TransferProgress report{table.target.name, 0, rowsInSource};
    if (progress)
        progress(report);
    auto bulk = target.bulkInsert(table.target.name, targetColumns);
    auto rows = source.readRows(table.source, sourceColumns);
    std::vector<Value> row(table.columns.size());
    int64_t highestKey = 0;
    while (rows->next()) {
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const ColumnMove& column = table.columns[i];
            int index = static_cast<int>(i);
            try {
                if (rows->isNull(index))
                    row[i] = Value();
                else if (column.kind == FieldKind::Boolean)
                    row[i] = Value::integer(rows->integerAt(index) != 0 ? 1 : 0);
                else if (storedAsInteger(column.kind))
                    row[i] = Value::integer(rows->integerAt(index));
                else
                    row[i].assignText(rows->textAt(index));
            } catch (const DatabaseError& e) {
                // The rest of the row is still the one before's: the row is named by what it holds so far.
                std::fill(row.begin() + static_cast<std::ptrdiff_t>(i), row.end(), Value());
                throw DatabaseError(rowName(table, row, report.rowsCopied + 1) + ": " + e.what());
            }
        }
        ++report.rowsCopied;
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const ColumnMove& column = table.columns[i];
            if (column.kind == FieldKind::Text && row[i].isText() && utf8Length(row[i].asText()) > size_t(column.size))
                throw DatabaseError(rowName(table, row, report.rowsCopied) + ": " + column.target + " holds " +
                                    std::to_string(utf8Length(row[i].asText())) + " characters, more than the " +
                                    std::to_string(column.size) + " the column takes");
        }
        if (table.counter && row[*table.counter].isInteger())
            highestKey = std::max(highestKey, row[*table.counter].asInteger());
        bulk->addRow(row);
        if (progress && report.rowsCopied % kProgressRows == 0)
            progress(report);
    }
    bulk->finish();
    if (progress && report.rowsCopied % kProgressRows != 0)
        progress(report);
    return {report.rowsCopied, highestKey};
}

/// Counts what `table` holds after a load of `loaded` rows of the source's `rowsInSource`, noting a shortfall.
TableCount checkArrived(Connection& connection, const std::string& table, int64_t rowsInSource, int64_t loaded,
                        std::string& shortfalls) {
    int64_t inTarget = countRows(connection, table);
    if (loaded != rowsInSource || inTarget != rowsInSource)
        joinInto(shortfalls, table + " (the source counts " + std::to_string(rowsInSource) + ", " +
                                 std::to_string(loaded) + " were read, the copy holds " + std::to_string(inTarget) +
                                 ")");
    return {table, rowsInSource, inTarget};
}

} // namespace

/// The target must hold none of the tables it is to get; a database of the program is never filled twice.
void requireNoSchemaTables(Connection& target, const std::vector<TableDef>& schema) {
    std::vector<std::string> existing = target.tableNames();
    std::string clashes;
    for (const TableDef& table : schema)
        if (findName(existing, table.name))
            joinInto(clashes, table.name);
    if (!clashes.empty())
        throw DatabaseError("The target already holds the tables " + clashes +
                            "; the registers go into a database without them");
}

TransferResult transferDocuments(TableSource& source, Connection& target, const TransferProgressHandler& progress) {
    TransferPlan plan = planTransfer(source);
    requireNoSchemaTables(target, plan.schema);
    auto load = [&](Connection& connection) {
        std::string shortfalls;
        for (const TableMove& table : plan.tables) {
            int64_t rowsInSource = source.rowCount(table.source);
            auto [loaded, highestKey] = loadTable(source, connection, table, rowsInSource, progress);
            if (table.counter) {
                const ColumnMove& counter = table.columns[*table.counter];
                int64_t last = std::max(highestKey, source.counterValue(table.source, counter.source).value_or(0));
                connection.setCounterValue(table.target.name, counter.target, last);
            }
            plan.result.counts.push_back(checkArrived(connection, table.target.name, rowsInSource, loaded, shortfalls));
        }
        if (plan.history) {
            const TableMove& history = *plan.history;
            int64_t rowsInSource = source.rowCount(history.source);
            auto [loaded, highestKey] = loadTable(source, connection, history, rowsInSource, progress);
            connection.setCounterValue(kHistoryTable, "seq", highestKey);
            checkArrived(connection, kHistoryTable, rowsInSource, loaded, shortfalls);
        }
        if (!shortfalls.empty())
            throw DatabaseError("Rows went missing on the way: " + shortfalls);
        if (Connection* database = source.database(); database && hasFileTables(*database))
            plan.result.files = copyDocumentFiles(*database, connection);
    };
    createSchema(target, plan.schema, load, ChangeLogging::On, FillStage::BeforeRules);
    return plan.result;
}

} // namespace docreg
