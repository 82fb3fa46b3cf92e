// The upgrade steps and the one transaction they run in.
#include "store/SchemaUpgrade.h"

#include "db/Text.h"
#include "store/ChangeLogSchema.h"
#include "store/RowCountSchema.h"
#include "store/Schema.h"
#include "store/SchemaDdl.h"

namespace docreg {
namespace {

/// A column of the current schema that older databases lack, added with the triggers that keep it.
SchemaUpgradeStep addedColumn(std::string table, std::string column, std::string description) {
    return {std::move(description),
            [table, column](Connection& connection) { return hasColumn(connection, table, column); },
            [table, column](SqlDialect dialect) {
                const TableDef& def = tableOfSchema(table);
                return addColumnStatements(dialect, def, columnOfSchema(def, column));
            }};
}

/// Whether the database has an index of that name (the server keeps unquoted names in lower case).
bool hasIndex(Connection& connection, const std::string& name) {
    auto rows =
        connection.dialect() == SqlDialect::Sqlite
            ? connection.query("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND lower(name) = ?",
                               {Value::text(foldCase(name))})
            : connection.query("SELECT count(*) FROM pg_indexes WHERE indexname = ?", {Value::text(foldCase(name))});
    return rows->next() && rows->integerAt(0) > 0;
}

/// The registers' index of every document's number and done mark.
SchemaUpgradeStep addedKeyIndex(std::string table, std::string description) {
    return {std::move(description),
            [table](Connection& connection) { return hasIndex(connection, keyIndexName(tableOfSchema(table))); },
            [table](SqlDialect) { return std::vector<std::string>{keyIndexStatement(tableOfSchema(table))}; }};
}

} // namespace

const std::vector<SchemaUpgradeStep>& schemaUpgradeSteps() {
    static const std::vector<SchemaUpgradeStep> steps = {
        addedColumn("VhodMakers", "date_done",
                    "VhodMakers.date_done: the date an incoming document's assignment was done"),
        addedColumn("VihodMakers", "date_done",
                    "VihodMakers.date_done: the date an outgoing document's assignment was done"),
        {"change_log: the database's own record of changed rows, so that a save reads only what changed", hasChangeLog,
         [](SqlDialect dialect) { return changeLogStatements(dialect, documentSchema()); }},
        addedKeyIndex("vhod", "vhod_number_IsDo: the incoming documents' numbers and done marks, so that the register "
                              "opens without reading every document"),
        addedKeyIndex("vihod", "vihod_number_IsDo: the outgoing documents' numbers and done marks, so that the "
                               "register opens without reading every document"),
        {"register_rows: the registers' counts of documents, kept by the database, so that a register opens without "
         "counting its documents",
         hasRowCounts, [](SqlDialect dialect) { return rowCountStatements(dialect, documentSchema()); }},
    };
    return steps;
}

std::vector<std::string> upgradeSchema(Connection& connection) {
    std::vector<std::string> added;
    // Asked inside the transaction, so that a second desk upgrading at the same time finds the work done.
    connection.beginTransaction();
    try {
        for (const SchemaUpgradeStep& step : schemaUpgradeSteps()) {
            if (step.isPresent(connection))
                continue;
            for (const std::string& statement : step.statements(connection.dialect()))
                connection.execute(statement);
            added.push_back(step.description);
        }
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
    return added;
}

bool hasColumn(Connection& connection, std::string_view table, std::string_view column) {
    for (const ColumnInfo& info : connection.tableColumns(table))
        if (equalsIgnoreCase(info.name, column))
            return true;
    return false;
}

bool hasDoneDates(Connection& connection) {
    for (const TableDef& table : documentSchema())
        if (!table.doneDateColumn.empty() && !hasColumn(connection, table.name, table.doneDateColumn))
            return false;
    return true;
}

} // namespace docreg
