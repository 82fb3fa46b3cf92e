// The statements that make the document schema on each engine: column types, indexes, the triggers that
// take a deleted document's assignments with it and the ones that stamp an assignment's done date.
#pragma once

#include "db/Connection.h"
#include "store/Schema.h"

#include <functional>
#include <string>
#include <vector>

namespace docreg {

/// The CREATE statements for `tables` in the engine's dialect, each part in the order it must run.
struct SchemaStatements {
    std::vector<std::string> tables;
    /// Indexes and triggers, which may follow once the tables hold rows.
    std::vector<std::string> rules;
};
SchemaStatements schemaStatements(SqlDialect dialect, const std::vector<TableDef>& tables);

/// How `column` is declared in a CREATE or ALTER statement: its name and type ("date_done timestamp").
std::string columnDeclaration(SqlDialect dialect, const ColumnDef& column);

/// The CREATE INDEX statement of the table's key index (see TableDef::keyIndexColumns); empty when it has none.
std::string keyIndexStatement(const TableDef& table);

/// The statements that add `column` to an existing `table`, with the triggers that keep it.
std::vector<std::string> addColumnStatements(SqlDialect dialect, const TableDef& table, const ColumnDef& column);

/// Whether new tables come with the change log and the history that their triggers keep, the text index (where they
/// are the whole document schema) and the mark of the current schema version (databases of earlier versions had none
/// of them). A fill before the rules finds the history's table there, empty, and its rows are then kept as they came.
enum class ChangeLogging { On, Off };

/// When the fill step of createSchema runs.
enum class FillStage {
    /// Into the finished schema, its triggers firing as on every write of the program (demo data).
    AfterRules,
    /// Between the tables and their indexes, triggers and change log, for rows copied as they are: no trigger
    /// rewrites a copied value or logs a copied row, so the change log starts fresh, and each index is built once
    /// over all the rows.
    BeforeRules,
};

/// Makes `tables` (with their change log and the version mark unless told otherwise) and runs `fill` (demo data, say),
/// all in one transaction: on any failure the database is left as it was. The connection must not be inside a
/// transaction already.
void createSchema(Connection& connection, const std::vector<TableDef>& tables,
                  const std::function<void(Connection&)>& fill = {}, ChangeLogging logging = ChangeLogging::On,
                  FillStage stage = FillStage::AfterRules);

} // namespace docreg
