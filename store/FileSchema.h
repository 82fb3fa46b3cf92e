// The tables that keep the documents' files: one row per file (its name, size, checksum, who added it and its
// text for the search) and its content in chunks of about 1 MiB, the same on both engines.
#pragma once

#include "db/Connection.h"
#include "store/Schema.h"

#include <string>
#include <vector>

namespace docreg {

/// id (counter), register_name ("vhod" or "vihod"), document (the register's `number`), name, size (bytes),
/// sha256 (lower-case hex; NULL only while the file is being added), pages (NULL where unknown), added_at,
/// added_by, content_text (the text read from the file, for the search), text_state (see FileTextState).
/// A document holds one file of a given content once: (register_name, document, sha256) is unique.
inline constexpr const char* kFileTable = "doc_file";
/// file_id, seq (from 0), data (a blob on SQLite, bytea on PostgreSQL): the file is its chunks in order.
inline constexpr const char* kFileChunkTable = "doc_file_chunk";
/// The change log names a document whose files changed under its register's name with this suffix
/// ("vhod_files"), with the document's number as the row key.
inline constexpr const char* kFileLogSuffix = "_files";

/// The CREATE TABLE statements, which may run before the document tables hold rows.
std::vector<std::string> fileTableStatements(SqlDialect dialect);

/// The triggers that keep the files: a deleted file takes its chunks with it, a deleted document its files, and
/// every change to a file is noted in the change log (which must exist) under its document. Only the registers
/// among `tables` get the document trigger.
std::vector<std::string> fileRuleStatements(SqlDialect dialect, const std::vector<TableDef>& tables);

/// Whether the database has the file tables.
bool hasFileTables(Connection& connection);

} // namespace docreg
