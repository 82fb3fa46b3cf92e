// The SQLite text index's tokenizer: searchWords' words with their stems beside them, registered on a connection
// under the name the index's DDL gives.
#pragma once

struct sqlite3;

namespace docreg {

/// The tokenizer's name in `CREATE VIRTUAL TABLE … USING fts5(…, tokenize = …)`.
inline constexpr const char* kSqliteSearchTokenizer = "docreg_words";

/// Makes the tokenizer known to FTS5 on `db`; every connection that may write a register needs it, since the
/// triggers that keep the index run it. An error when the SQLite library lacks FTS5.
void registerSearchTokenizer(sqlite3* db);

} // namespace docreg
