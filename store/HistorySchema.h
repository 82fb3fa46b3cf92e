// Each document's history, kept by the database itself: triggers on the documents, their assignments, their files
// and the reference lists write one entry per field an insert, change or delete touched, with who and when,
// whatever wrote it.
#pragma once

#include "db/Connection.h"
#include "store/Schema.h"

#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// The history: seq (ascending), table_name (as the schema spells it), document (a register's document number, the
/// document an assignment belongs to, a reference entry's own number), row_key (the changed row's `number`),
/// change_kind ('I', 'U', 'D'), field (the column; NULL on the entry that stands for a whole row inserted or
/// deleted), old_value and new_value as text (a yes/no as 0/1, a date as "yyyy-mm-dd hh:mm:ss"), changed_by (the
/// server's user; on a file the desk's login name, see SqliteConnection::setDeskUser) and changed_at, the writer's
/// local time with its zone ("2026-01-26 14:03:12+03:00").
inline constexpr const char* kHistoryTable = "doc_history";

/// The history's table and its indexes, which a copy fills before the triggers exist.
std::vector<std::string> historyTableStatements(SqlDialect dialect);

/// The triggers that record the changes of those of `tables` that keep a history (which exist already): every
/// column the program writes, whatever columns the table description holds, so a column or table added there is
/// recorded with no more work.
std::vector<std::string> historyTriggerStatements(SqlDialect dialect, const std::vector<TableDef>& tables);

/// The statements that remove the history's triggers of `tables` where they have them: before a step that adds
/// columns to a table of a database that keeps its history, followed by historyTriggerStatements, so that the new
/// columns are recorded too; or from a table that no longer keeps one.
std::vector<std::string> historyTriggerDropStatements(SqlDialect dialect, const std::vector<TableDef>& tables);

/// The history names the entries of a document's files after its register with the change log's suffix
/// ("vhod_files"): the entry's document is the register's document, its row_key the file's id, its field "name".
std::string fileHistoryTable(std::string_view registerName);
bool isFileHistoryTable(std::string_view table);

/// The triggers on the file table (which must exist) that record a file added, renamed or removed, one entry each,
/// with the file's name. What the program itself writes of a file (its content's checksum, its text for the
/// search) is not recorded.
std::vector<std::string> fileHistoryTriggerStatements(SqlDialect dialect);

/// Whether the file table has those triggers.
bool hasFileHistory(Connection& connection);

/// Whether the database keeps the history.
bool hasHistory(Connection& connection);

/// The columns of the history in their stored order, for a copy.
const std::vector<ColumnDef>& historyColumns();

} // namespace docreg
