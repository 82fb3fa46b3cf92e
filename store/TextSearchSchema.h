// The registers' text index, kept by the database itself: on SQLite an FTS5 table per register read through the
// program's tokenizer (db/SqliteSearchTokenizer), on a server a table of two tsvectors per register (stems and
// exact forms) with a GIN index. Triggers on the register, its assignments, the reference lists and the documents'
// files refresh a document's entry whenever any text it is found by changes, so a save at one desk is searchable at
// every other.
#pragma once

#include "db/Connection.h"
#include "store/Schema.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// A register whose documents are searched, and where its searched text comes from.
struct SearchedRegister {
    std::string table;       ///< the register ("vhod")
    std::string index;       ///< its text index ("vhod_words")
    std::string assignments; ///< its assignment table, whose executors' names are searched
    std::string ownerColumn; ///< the assignments' column of the document's number
    /// The link to a document of the other register: "На исходящее" (text) or "На входящее" (a number).
    std::string linkColumn;
};

/// The incoming and the outgoing register.
const std::vector<SearchedRegister>& searchedRegisters();

/// Whether the index reads the documents' files (their names and the text read from them): it does from schema
/// version 9 on, and needs the file tables.
enum class FileText { Without, With };

/// The SQL expressions over the register's row `d` whose text a document is found by, in the order they are
/// indexed: subject, content, the sender's, type's and medium's names, the executors' names, the link, and the names
/// and text of its whole files. Text of another origin joins the index as one more expression here, with a trigger
/// on its table that refreshes the document's entry (see textSearchStatements).
std::vector<std::string> searchedTextParts(SqlDialect dialect, const SearchedRegister& documents,
                                           FileText files = FileText::With);

/// The server's text search configuration that stems the words: Snowball Russian for words beyond ASCII, English
/// for ASCII words, numbers as they are, and no stop words, exactly as db/SearchWords stems them.
inline constexpr const char* kPostgresStemConfig = "docreg_words";

/// The statements that make the index of both registers, its triggers, and fill it from the documents the registers
/// hold, in the order they must run, once the tables exist; none unless `tables` has every table the index reads
/// (both registers, their assignments and the reference lists).
std::vector<std::string> textSearchStatements(SqlDialect dialect, const std::vector<TableDef>& tables,
                                              FileText files = FileText::With);

/// The statements that turn an index made without the files' text into one with it, the entries of the documents
/// that hold files written anew; the file tables must exist.
std::vector<std::string> fileTextSearchStatements(SqlDialect dialect);

/// Whether the database has the text index.
bool hasTextSearch(Connection& connection);
/// Whether its text index reads the documents' files.
bool hasFileTextSearch(Connection& connection);

/// Whether `table` (as the engine lists it) is a part of the text index, which a copy builds anew.
bool isTextSearchTable(std::string_view table);

/// On a server whose database folds no Cyrillic letters (LC_CTYPE C or POSIX), what goes wrong and what to do;
/// nothing where the search works as it should, and always nothing on SQLite.
std::optional<std::string> textSearchLocaleProblem(Connection& connection);

} // namespace docreg
