// The upgrade steps and the one transaction they run in.
#include "store/SchemaUpgrade.h"

#include "db/DatabaseError.h"
#include "db/Text.h"
#include "store/CardFieldsSchema.h"
#include "store/ChangeLogSchema.h"
#include "store/FileSchema.h"
#include "store/HistorySchema.h"
#include "store/RoleSchema.h"
#include "store/RowCountSchema.h"
#include "store/Schema.h"
#include "store/SchemaDdl.h"
#include "store/SchemaVersion.h"
#include "store/TextSearchSchema.h"

namespace docreg {
namespace {

/// A column of the current schema that older databases lack, added with the triggers that keep it.
SchemaUpgradeStep addedColumn(int version, std::string table, std::string column, std::string description) {
    // The lambdas capture the names by value: the steps live in a static list, long after these
    // parameters are gone.
    return {version, std::move(description),
            [table, column](Connection& connection) { return hasColumn(connection, table, column); },
            [table, column](SqlDialect dialect) {
                // The definition is looked up when the step runs and is today's, not that of the
                // step's version. A later change to the column therefore also changes what this
                // step adds to an old database.
                const TableDef& def = tableOfSchema(table);
                return addColumnStatements(dialect, def, columnOfSchema(def, column));
            }};
}

/// Whether the database has an index of that name (the server keeps unquoted names in lower case).
bool hasIndex(Connection& connection, const std::string& name) {
    // SQLite keeps the name as it was written, so both sides are lowered there. On the server only
    // the sought name is: vhod_number_IsDo is looked for as vhod_number_isdo.
    auto rows =
        connection.dialect() == SqlDialect::Sqlite
            ? connection.query("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND lower(name) = ?",
                               {Value::text(foldCase(name))})
            : connection.query("SELECT count(*) FROM pg_indexes WHERE indexname = ?", {Value::text(foldCase(name))});
    // A count gives one row even when nothing matches, so the number decides, not the presence of
    // a row.
    return rows->next() && rows->integerAt(0) > 0;
}

/// The registers' index of every document's number and done mark.
SchemaUpgradeStep addedKeyIndex(int version, std::string table, std::string description) {
    // The check and the statement both get the name from the same table definition. The dialect is
    // ignored because keyIndexStatement is the same for each engine.
    return {version, std::move(description),
            [table](Connection& connection) { return hasIndex(connection, keyIndexName(tableOfSchema(table))); },
            [table](SqlDialect) { return std::vector<std::string>{keyIndexStatement(tableOfSchema(table))}; }};
}

} // namespace

const std::vector<SchemaUpgradeStep>& schemaUpgradeSteps() {
    // The steps run in this order, and later ones build on earlier ones. Steps 3 and 4 use the
    // tables of their own version, since those of version 5 don't exist yet at that point; from
    // step 6 on the whole schema can be used. No step may have a version above kSchemaVersion, or
    // it would run again at every upgrade.
    static const std::vector<SchemaUpgradeStep> steps = {
        addedColumn(2, "VhodMakers", "date_done",
                    "VhodMakers.date_done: the date an incoming document's assignment was done"),
        addedColumn(2, "VihodMakers", "date_done",
                    "VihodMakers.date_done: the date an outgoing document's assignment was done"),
        {3, "change_log: the database's own record of changed rows, so that a save reads only what changed",
         hasChangeLog, [](SqlDialect dialect) { return changeLogStatements(dialect, schemaTablesOf(3)); }},
        addedKeyIndex(4, "vhod",
                      "vhod_number_IsDo: the incoming documents' numbers and done marks, so that the register "
                      "opens without reading every document"),
        addedKeyIndex(4, "vihod",
                      "vihod_number_IsDo: the outgoing documents' numbers and done marks, so that the "
                      "register opens without reading every document"),
        {4,
         "register_rows: the registers' counts of documents, kept by the database, so that a register opens without "
         "counting its documents",
         hasRowCounts, [](SqlDialect dialect) { return rowCountStatements(dialect, schemaTablesOf(4)); }},
        {kCardFieldsVersion,
         "the registration card: the documents' further fields, the access marks and the nomenclature of cases",
         // A database whose version mark alone is missing has them.
         [](Connection& connection) { return hasColumn(connection, "vhod", "reg_index"); }, cardFieldsStatements},
        {6, "vhod_words, vihod_words: the registers' text index, so that a document is found by the words of its text",
         hasTextSearch,
         [](SqlDialect dialect) { return textSearchStatements(dialect, documentSchema(), FileText::Without); }},
        {7,
         "doc_history: each document's history of changes, with who and when, kept by the database; on a server the "
         "roles clerk, reader and admin",
         hasHistory,
         [](SqlDialect dialect) {
             // The history's table has to come before the triggers that write to it, and the
             // roles' statements come last, when the tables are there.
             std::vector<std::string> statements = historyTableStatements(dialect);
             for (auto more :
                  {historyTriggerStatements(dialect, documentSchema()), roleStatements(dialect, documentSchema())})
                 statements.insert(statements.end(), more.begin(), more.end());
             return statements;
         }},
        {8, "doc_file, doc_file_chunk: the documents' files with their content, checksums and text", hasFileTables,
         [](SqlDialect dialect) {
             // The same order as for the history. The roles' statements are run again here, now
             // that the file tables exist.
             std::vector<std::string> statements = fileTableStatements(dialect);
             for (auto more :
                  {fileRuleStatements(dialect, documentSchema()), roleStatements(dialect, documentSchema())})
                 statements.insert(statements.end(), more.begin(), more.end());
             return statements;
         }},
        {9, "vhod_words, vihod_words: the documents' files found by their names and text", hasFileTextSearch,
         fileTextSearchStatements},
        {10,
         "doc_history: the documents' files added, renamed and removed; the numbering's rules and counters no longer "
         "recorded",
         hasFileHistory,
         [](SqlDialect dialect) {
             // These are numbering and numbering_counter, the two tables with keepsHistory off.
             // Another table switched off later would need a new step, as databases already at
             // version 10 skip this one.
             std::vector<TableDef> unrecorded;
             for (const TableDef& table : documentSchema())
                 if (!table.keepsHistory)
                     unrecorded.push_back(table);
             std::vector<std::string> statements = historyTriggerDropStatements(dialect, unrecorded);
             std::vector<std::string> files = fileHistoryTriggerStatements(dialect);
             statements.insert(statements.end(), files.begin(), files.end());
             return statements;
         }},
    };
    return steps;
}

SchemaUpgradeResult upgradeSchema(Connection& connection) {
    SchemaUpgradeResult result;
    // Read inside the transaction, so that a second desk upgrading at the same time finds the work done.
    connection.beginTransaction();
    // The transaction is begun outside the try, so a failed begin isn't answered with a rollback.
    try {
        // Kept from before the mark is written: the loop compares the steps with the old version,
        // and the new one would make them all look done.
        result.fromVersion = readSchemaVersion(connection);
        if (result.fromVersion > kSchemaVersion)
            throw DatabaseError("The database has the schema version " + std::to_string(result.fromVersion) +
                                " of a newer docreg; this docreg-db knows the versions up to " +
                                std::to_string(kSchemaVersion));
        // Marked first, so that the steps find the version's table there (the roles are given rights on it).
        result.marked = result.fromVersion != kSchemaVersion;
        // The mark is in the same transaction as the steps, so a failing step takes it back too
        // and the next run starts from the old version.
        if (result.marked)
            writeSchemaVersion(connection, kSchemaVersion);
        for (const SchemaUpgradeStep& step : schemaUpgradeSteps()) {
            // Version 0 stands for a database without a mark, where each step's own check decides,
            // and a step without a check is run. With a mark the number alone decides: from
            // version 4 the first six entries are skipped and the six of versions 5 to 10 run. The
            // checks are made one by one, so each sees what the earlier steps created.
            bool present = result.fromVersion == 0 ? step.foundUnmarked && step.foundUnmarked(connection)
                                                   : step.version <= result.fromVersion;
            if (present)
                continue;
            for (const std::string& statement : step.statements(connection.dialect()))
                connection.execute(statement);
            result.added.push_back(step.description);
        }
        connection.commit();
    } catch (...) {
        // Everything is undone and the caller gets the original error instead of a partial result.
        connection.rollback();
        throw;
    }
    return result;
}

// Case is ignored because the server reports unquoted names in lower case: date_done matches
// either way, but IsDo comes back as isdo.
bool hasColumn(Connection& connection, std::string_view table, std::string_view column) {
    for (const ColumnInfo& info : connection.tableColumns(table))
        if (equalsIgnoreCase(info.name, column))
            return true;
    return false;
}

} // namespace docreg
