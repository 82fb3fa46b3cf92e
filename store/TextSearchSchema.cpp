// The text index's tables, triggers and first fill in each engine's dialect.
#include "store/TextSearchSchema.h"

#include "db/SearchWords.h"
#include "db/SqliteSearchTokenizer.h"
#include "db/Text.h"
#include "store/FileSchema.h"

#include <algorithm>

namespace docreg {
namespace {

/// A reference list whose names documents are found by, and the register's column of its key.
struct SearchedName {
    std::string list;
    std::string nameColumn;
    std::string keyColumn; ///< empty for the executors, whom the assignments name
};

const std::vector<SearchedName>& searchedNames() {
    static const std::vector<SearchedName> names = {
        {"source", "name", "id_source"},
        {"type_doc", "name", "id_type"},
        {"nosit", "name", "id_type_1"},
        {"makers", "FIO", ""},
    };
    return names;
}

/// The register's columns whose change changes a document's searched text.
std::vector<std::string> searchedColumns(const SearchedRegister& documents) {
    std::vector<std::string> columns = {"tema", "descr"};
    for (const SearchedName& name : searchedNames())
        if (!name.keyColumn.empty())
            columns.push_back(name.keyColumn);
    columns.push_back(documents.linkColumn);
    return columns;
}

std::string columnList(const std::vector<std::string>& columns) {
    std::string list;
    for (const std::string& column : columns)
        list += (list.empty() ? "" : ", ") + column;
    return list;
}

/// Whether an update changed any of `columns`, in the engine's comparison that takes NULL for a value: a statement
/// that sets a column to what it held changes no text.
std::string anyChanged(SqlDialect dialect, const std::vector<std::string>& columns) {
    std::string changed;
    for (const std::string& column : columns)
        changed += (changed.empty() ? "" : " OR ") + ("OLD." + column) +
                   (dialect == SqlDialect::Sqlite ? " IS NOT NEW." : " IS DISTINCT FROM NEW.") + column;
    return "(" + changed + ")";
}

/// The documents whose entry a rename of `name`'s entry NEW changes.
std::string renamedCondition(const SearchedRegister& documents, const SearchedName& name) {
    if (!name.keyColumn.empty())
        return "d." + name.keyColumn + " = NEW.number";
    return "d.number IN (SELECT a." + documents.ownerColumn + " FROM " + documents.assignments +
           " a WHERE a.id_makers = NEW.number)";
}

std::string searchedText(SqlDialect dialect, const SearchedRegister& documents, FileText files) {
    std::string text;
    for (const std::string& part : searchedTextParts(dialect, documents, files))
        text += (text.empty() ? "" : " || ' ' || ") + ("coalesce(" + part + ", '')");
    return text;
}

/// The file rows' columns whose change changes their documents' searched text: the name and text, the checksum that
/// a file gets once its content is whole (only whole files are searched), and the document it belongs to.
const std::vector<std::string> kFileTextColumns = {"name", "content_text", "sha256", "register_name", "document"};

/// The register's name as its documents' file rows keep it, quoted for a statement.
std::string registerLiteral(const SearchedRegister& documents) {
    return "'" + documents.table + "'";
}

// SQLite: an FTS5 table whose rowid is the document's number.

std::string sqliteAdd(const SearchedRegister& documents, FileText files, const std::string& condition) {
    return "INSERT INTO " + documents.index + " (rowid, body) SELECT d.number, " +
           searchedText(SqlDialect::Sqlite, documents, files) + " FROM " + documents.table + " d" +
           (condition.empty() ? "" : " WHERE " + condition) + ";";
}

std::string sqliteRemoval(const SearchedRegister& documents, const std::string& condition) {
    return "DELETE FROM " + documents.index + " WHERE rowid IN (SELECT d.number FROM " + documents.table + " d WHERE " +
           condition + ");";
}

std::string sqliteRefresh(const SearchedRegister& documents, FileText files, const std::string& condition) {
    return sqliteRemoval(documents, condition) + " " + sqliteAdd(documents, files, condition);
}

/// FTS5 merges a level's segments once four of them gather there, and a save's share of that work was most of what
/// the index added to it; at eight a save does far less of it (see the README's figures), and a search reads at most
/// seven segments of a level instead of three. Set after the first fill, which merges as usual into few segments.
std::string sqliteMergeSetting(const SearchedRegister& documents) {
    return "INSERT INTO " + documents.index + " (" + documents.index + ", rank) VALUES ('automerge', 8)";
}

struct SqliteTrigger {
    std::string name;
    std::string statement;
};

/// The triggers that keep the register's index; with the files' text, those on the file rows too.
std::vector<SqliteTrigger> sqliteTriggers(const SearchedRegister& documents, FileText files) {
    const std::string& index = documents.index;
    std::vector<SqliteTrigger> out;
    auto trigger = [&](const std::string& name, const std::string& event, const std::string& body) {
        out.push_back({index + "_" + name,
                       "CREATE TRIGGER " + index + "_" + name + " AFTER " + event + " BEGIN " + body + " END"});
    };
    std::string removal = "DELETE FROM " + index + " WHERE rowid = OLD.number;";
    trigger("insert", "INSERT ON " + documents.table, sqliteAdd(documents, files, "d.number = NEW.number"));
    trigger("update",
            "UPDATE OF " + columnList(searchedColumns(documents)) + " ON " + documents.table + " WHEN " +
                anyChanged(SqlDialect::Sqlite, searchedColumns(documents)),
            removal + " " + sqliteAdd(documents, files, "d.number = NEW.number"));
    trigger("delete", "DELETE ON " + documents.table, removal);
    std::string owner = documents.ownerColumn;
    trigger("assignment_insert", "INSERT ON " + documents.assignments,
            sqliteRefresh(documents, files, "d.number = NEW." + owner));
    trigger("assignment_delete", "DELETE ON " + documents.assignments,
            sqliteRefresh(documents, files, "d.number = OLD." + owner));
    trigger("assignment_update", "UPDATE OF id_makers, " + owner + " ON " + documents.assignments,
            sqliteRefresh(documents, files, "d.number IN (OLD." + owner + ", NEW." + owner + ")"));
    for (const SearchedName& name : searchedNames())
        trigger(name.list, "UPDATE OF " + name.nameColumn + " ON " + name.list,
                sqliteRefresh(documents, files, renamedCondition(documents, name)));
    if (files == FileText::Without)
        return out;
    std::string ours = registerLiteral(documents);
    // A file row is written before its content, its checksum last: it joins the text once whole.
    trigger("file_insert",
            "INSERT ON " + std::string(kFileTable) + " WHEN NEW.register_name = " + ours +
                " AND NEW.sha256 IS NOT NULL",
            sqliteRefresh(documents, files, "d.number = NEW.document"));
    trigger("file_delete",
            "DELETE ON " + std::string(kFileTable) + " WHEN OLD.register_name = " + ours +
                " AND OLD.sha256 IS NOT NULL",
            sqliteRefresh(documents, files, "d.number = OLD.document"));
    trigger("file_update",
            "UPDATE OF " + columnList(kFileTextColumns) + " ON " + std::string(kFileTable) + " WHEN " + ours +
                " IN (OLD.register_name, NEW.register_name) AND " + anyChanged(SqlDialect::Sqlite, kFileTextColumns),
            sqliteRefresh(documents, files, "d.number IN (OLD.document, NEW.document)"));
    return out;
}

void appendSqlite(const SearchedRegister& documents, FileText files, std::vector<std::string>& out) {
    out.push_back("CREATE VIRTUAL TABLE " + documents.index + " USING fts5(body, tokenize = '" +
                  kSqliteSearchTokenizer + "')");
    for (SqliteTrigger& trigger : sqliteTriggers(documents, files))
        out.push_back(std::move(trigger.statement));
    out.push_back(sqliteAdd(documents, files, ""));
    out.push_back(sqliteMergeSetting(documents));
}

/// The documents that hold a whole file, for a condition over the register's row `d`.
std::string documentsWithFiles(const SearchedRegister& documents) {
    return "d.number IN (SELECT f.document FROM " + std::string(kFileTable) +
           " f WHERE f.register_name = " + registerLiteral(documents) + " AND f.sha256 IS NOT NULL)";
}

/// An index without the files' text given it: every trigger made anew, and the entries of the documents with files.
void appendSqliteFileText(const SearchedRegister& documents, std::vector<std::string>& out) {
    std::vector<SqliteTrigger> triggers = sqliteTriggers(documents, FileText::With);
    for (const SqliteTrigger& trigger : triggers)
        out.push_back("DROP TRIGGER IF EXISTS " + trigger.name);
    for (SqliteTrigger& trigger : triggers)
        out.push_back(std::move(trigger.statement));
    out.push_back(sqliteRemoval(documents, documentsWithFiles(documents)));
    out.push_back(sqliteAdd(documents, FileText::With, documentsWithFiles(documents)));
    out.push_back(sqliteMergeSetting(documents));
}

// PostgreSQL: a table of each document's stems and exact forms, with one GIN index over both.

/// OFFSET 0 keeps the document's text a row of its own, gathered once: without it the planner would copy the whole
/// expression into each of the two vectors and read the names and files twice.
std::string postgresAdd(const SearchedRegister& documents, FileText files, const std::string& condition) {
    return "INSERT INTO " + documents.index + " SELECT d.number, to_tsvector('" + kPostgresStemConfig +
           "', t.body), to_tsvector('simple', t.body) FROM " + documents.table +
           " d CROSS JOIN LATERAL (SELECT docreg_search_text(" + searchedText(SqlDialect::Postgres, documents, files) +
           ") AS body OFFSET 0) t" + (condition.empty() ? "" : " WHERE " + condition);
}

std::string postgresRefresh(const SearchedRegister& documents) {
    return documents.index + "_refresh";
}

/// The function that writes the entries of the documents it is given anew. Two desks refreshing one document at once
/// (a save beside a file's text arriving) meet at its entry: the second waits for the first and then writes what it
/// reads after that commit.
/// It runs on every save that changes a searched column, so it keeps its plans: a function in SQL plans its statements
/// anew on each call, and PL/pgSQL left to choose would too, as the plan for any array of documents looks dearer than
/// one made for the array at hand. Planning the gathering of the text was most of what the index added to a save.
std::string postgresRefreshFunction(const SearchedRegister& documents, FileText files) {
    return "CREATE OR REPLACE FUNCTION " + postgresRefresh(documents) +
           "(documents integer[]) RETURNS void LANGUAGE plpgsql SET plan_cache_mode = force_generic_plan AS "
           "$$BEGIN DELETE FROM " +
           documents.index + " WHERE number = ANY(documents); " +
           postgresAdd(documents, files, "d.number = ANY(documents)") +
           " ON CONFLICT (number) DO UPDATE SET stems = EXCLUDED.stems, forms = EXCLUDED.forms; END$$";
}

/// A trigger on a table, and the condition on its row under which it fires (none: always).
struct PostgresTrigger {
    std::string name;
    std::string event;
    std::string when = {};
};

std::string postgresTrigger(const std::string& function, const PostgresTrigger& trigger) {
    return "CREATE TRIGGER " + trigger.name + " AFTER " + trigger.event + " FOR EACH ROW " +
           (trigger.when.empty() ? "" : "WHEN " + trigger.when + " ") + "EXECUTE FUNCTION " + function + "()";
}

/// A trigger function of `body` and the triggers that run it.
void appendPostgresTriggers(const std::string& function, const std::string& body,
                            const std::vector<PostgresTrigger>& triggers, std::vector<std::string>& out) {
    out.push_back("CREATE FUNCTION " + function + "() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN " + body +
                  " RETURN NULL; END$$");
    for (const PostgresTrigger& trigger : triggers)
        out.push_back(postgresTrigger(function, trigger));
}

/// The register's triggers of its function `_document`: an update refreshes the entry only where the text changed.
std::vector<PostgresTrigger> postgresDocumentTriggers(const SearchedRegister& documents) {
    const std::string name = documents.index + "_document";
    std::vector<std::string> columns = searchedColumns(documents);
    return {{name, "INSERT OR DELETE ON " + documents.table},
            {name + "_update", "UPDATE OF " + columnList(columns) + " ON " + documents.table,
             anyChanged(SqlDialect::Postgres, columns)}};
}

/// The triggers on the file rows that refresh their documents' entries.
void appendPostgresFileTriggers(const SearchedRegister& documents, std::vector<std::string>& out) {
    std::string ours = registerLiteral(documents);
    std::string refresh = "PERFORM " + postgresRefresh(documents);
    const std::string files = kFileTable;
    const std::string name = documents.index + "_file";
    // A file row is written before its content, its checksum last: it joins the text once whole.
    appendPostgresTriggers(
        name,
        "IF TG_OP = 'INSERT' THEN IF NEW.register_name = " + ours + " THEN " + refresh +
            "(ARRAY[NEW.document]); END IF; ELSIF TG_OP = 'DELETE' THEN IF OLD.register_name = " + ours + " THEN " +
            refresh + "(ARRAY[OLD.document]); END IF; ELSE " + refresh +
            "(ARRAY(SELECT f.document FROM (VALUES (OLD.register_name, OLD.document), (NEW.register_name, "
            "NEW.document)) f (register_name, document) WHERE f.register_name = " +
            ours + ")); END IF;",
        {{name + "_insert", "INSERT ON " + files, "(NEW.sha256 IS NOT NULL)"},
         {name + "_delete", "DELETE ON " + files, "(OLD.sha256 IS NOT NULL)"},
         {name + "_update", "UPDATE OF " + columnList(kFileTextColumns) + " ON " + files,
          anyChanged(SqlDialect::Postgres, kFileTextColumns)}},
        out);
}

void appendPostgres(const SearchedRegister& documents, FileText files, std::vector<std::string>& out) {
    const std::string& index = documents.index;
    std::string refresh = postgresRefresh(documents);
    auto triggerFunction = [&](const std::string& name, const std::string& body, const std::string& event) {
        appendPostgresTriggers(index + "_" + name, body, {{index + "_" + name, event}}, out);
    };
    out.push_back("CREATE TABLE " + index +
                  " (number integer PRIMARY KEY, stems tsvector NOT NULL, forms tsvector "
                  "NOT NULL)");
    out.push_back(postgresRefreshFunction(documents, files));
    appendPostgresTriggers(index + "_document",
                           "IF TG_OP = 'DELETE' THEN DELETE FROM " + index +
                               " WHERE number = OLD.number; ELSE "
                               "PERFORM " +
                               refresh + "(ARRAY[NEW.number]); END IF;",
                           postgresDocumentTriggers(documents), out);
    std::string owner = documents.ownerColumn;
    triggerFunction("assignment",
                    "IF TG_OP <> 'INSERT' THEN PERFORM " + refresh + "(ARRAY[OLD." + owner +
                        "]); END IF; IF TG_OP <> 'DELETE' THEN PERFORM " + refresh + "(ARRAY[NEW." + owner +
                        "]); END IF;",
                    "INSERT OR DELETE OR UPDATE OF id_makers, " + owner + " ON " + documents.assignments);
    for (const SearchedName& name : searchedNames())
        triggerFunction(name.list,
                        "PERFORM " + refresh + "(ARRAY(SELECT d.number FROM " + documents.table + " d WHERE " +
                            renamedCondition(documents, name) + "));",
                        "UPDATE OF " + name.nameColumn + " ON " + name.list);
    if (files == FileText::With)
        appendPostgresFileTriggers(documents, out);
    out.push_back(postgresAdd(documents, files, ""));
    // Built after the fill, once over all the rows.
    out.push_back("CREATE INDEX " + index + "_match ON " + index + " USING gin (stems, forms)");
}

/// An index without the files' text given it: the refresh reads the files too, the triggers of now, and the
/// documents with files refreshed.
void appendPostgresFileText(const SearchedRegister& documents, std::vector<std::string>& out) {
    out.push_back(postgresRefreshFunction(documents, FileText::With));
    // The register's trigger of before, which fired on every update of its columns, gives way to those of now.
    std::vector<PostgresTrigger> triggers = postgresDocumentTriggers(documents);
    for (const PostgresTrigger& trigger : triggers)
        out.push_back("DROP TRIGGER IF EXISTS " + trigger.name + " ON " + documents.table);
    for (const PostgresTrigger& trigger : triggers)
        out.push_back(postgresTrigger(documents.index + "_document", trigger));
    appendPostgresFileTriggers(documents, out);
    out.push_back("SELECT " + postgresRefresh(documents) + "(ARRAY(SELECT d.number FROM " + documents.table +
                  " d WHERE " + documentsWithFiles(documents) + "))");
}

/// The server's configuration and the folding of a text into the words searchWords finds, separated by spaces.
void appendPostgresWords(std::vector<std::string>& out) {
    out.push_back("CREATE TEXT SEARCH DICTIONARY docreg_russian_stem (TEMPLATE = snowball, Language = russian)");
    out.push_back("CREATE TEXT SEARCH DICTIONARY docreg_english_stem (TEMPLATE = snowball, Language = english)");
    out.push_back(std::string("CREATE TEXT SEARCH CONFIGURATION ") + kPostgresStemConfig + " (COPY = simple)");
    out.push_back(std::string("ALTER TEXT SEARCH CONFIGURATION ") + kPostgresStemConfig +
                  " ALTER MAPPING FOR word, hword, hword_part WITH docreg_russian_stem");
    out.push_back(std::string("ALTER TEXT SEARCH CONFIGURATION ") + kPostgresStemConfig +
                  " ALTER MAPPING FOR asciiword, asciihword, hword_asciipart WITH docreg_english_stem");
    out.push_back("CREATE FUNCTION docreg_search_text(body text) RETURNS text IMMUTABLE LANGUAGE sql AS $$SELECT "
                  "translate(lower(regexp_replace(body, '" +
                  searchSeparatorPattern() + "+', ' ', 'g')), 'ё', 'е')$$");
}

} // namespace

const std::vector<SearchedRegister>& searchedRegisters() {
    static const std::vector<SearchedRegister> registers = {
        {"vhod", "vhod_words", "VhodMakers", "id_vhod", "on_vihod"},
        {"vihod", "vihod_words", "VihodMakers", "id_vihod", "id_vhod"},
    };
    return registers;
}

std::vector<std::string> searchedTextParts(SqlDialect dialect, const SearchedRegister& documents, FileText files) {
    std::vector<std::string> parts = {"d.tema", "d.descr"};
    for (const SearchedName& name : searchedNames())
        if (!name.keyColumn.empty())
            parts.push_back("(SELECT r." + name.nameColumn + " FROM " + name.list + " r WHERE r.number = d." +
                            name.keyColumn + ")");
    std::string executors = documents.assignments + " a JOIN makers m ON m.number = a.id_makers WHERE a." +
                            documents.ownerColumn + " = d.number";
    bool sqlite = dialect == SqlDialect::Sqlite;
    // The executors in the order they were given the document, so that a phrase reads the same on both engines.
    parts.push_back(sqlite
                        ? "(SELECT group_concat(FIO, ' ') FROM (SELECT m.FIO FROM " + executors + " ORDER BY a.number))"
                        : "(SELECT string_agg(m.FIO, ' ' ORDER BY a.number) FROM " + executors + ")");
    std::string link = "d." + documents.linkColumn;
    parts.push_back(sqlite ? "CAST(" + link + " AS TEXT)" : link + "::text");
    if (files == FileText::Without)
        return parts;
    // Each whole file's name and the text read from it, in the order the files were added.
    std::string fileRows = std::string(kFileTable) + " f WHERE f.register_name = " + registerLiteral(documents) +
                           " AND f.document = d.number AND f.sha256 IS NOT NULL";
    std::string fileText = "f.name || ' ' || coalesce(f.content_text, '')";
    parts.push_back(sqlite ? "(SELECT group_concat(t, ' ') FROM (SELECT " + fileText + " AS t FROM " + fileRows +
                                 " ORDER BY f.id))"
                           : "(SELECT string_agg(" + fileText + ", ' ' ORDER BY f.id) FROM " + fileRows + ")");
    return parts;
}

std::vector<std::string> textSearchStatements(SqlDialect dialect, const std::vector<TableDef>& tables, FileText files) {
    std::vector<std::string> out;
    auto among = [&](std::string_view name) {
        return std::any_of(tables.begin(), tables.end(), [&](const TableDef& table) { return table.name == name; });
    };
    for (const SearchedRegister& documents : searchedRegisters())
        if (!among(documents.table) || !among(documents.assignments))
            return out;
    for (const SearchedName& name : searchedNames())
        if (!among(name.list))
            return out;
    if (dialect == SqlDialect::Postgres)
        appendPostgresWords(out);
    for (const SearchedRegister& documents : searchedRegisters())
        dialect == SqlDialect::Sqlite ? appendSqlite(documents, files, out) : appendPostgres(documents, files, out);
    return out;
}

std::vector<std::string> fileTextSearchStatements(SqlDialect dialect) {
    std::vector<std::string> out;
    for (const SearchedRegister& documents : searchedRegisters())
        dialect == SqlDialect::Sqlite ? appendSqliteFileText(documents, out) : appendPostgresFileText(documents, out);
    return out;
}

bool hasFileTextSearch(Connection& connection) {
    // The last trigger made on the file rows.
    std::string trigger = searchedRegisters().back().index + "_file";
    std::string sql = connection.dialect() == SqlDialect::Sqlite
                          ? "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?"
                          : "SELECT count(*) FROM pg_trigger WHERE tgname = ?";
    auto rows = connection.query(sql, {Value::text(trigger + "_update")});
    return rows->next() && rows->integerAt(0) == 1;
}

bool hasTextSearch(Connection& connection) {
    std::string sql = connection.dialect() == SqlDialect::Sqlite
                          ? "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"
                          : "SELECT (to_regclass(?) IS NOT NULL)::integer";
    auto rows = connection.query(sql, {Value::text(searchedRegisters().front().index)});
    return rows->next() && rows->integerAt(0) == 1;
}

bool isTextSearchTable(std::string_view table) {
    std::string name = foldCase(table);
    for (const SearchedRegister& documents : searchedRegisters())
        if (name == documents.index || name.starts_with(documents.index + "_"))
            return true;
    return false;
}

std::optional<std::string> textSearchLocaleProblem(Connection& connection) {
    if (connection.dialect() != SqlDialect::Postgres)
        return std::nullopt;
    auto rows =
        connection.query("SELECT (lower(?) = ?)::integer, datctype FROM pg_database WHERE datname = current_database()",
                         {Value::text("ЖЁ"), Value::text("жё")});
    if (!rows->next() || rows->integerAt(0) == 1)
        return std::nullopt;
    return "The database's character type (LC_CTYPE " + std::string(rows->textAt(1)) +
           ") folds no Cyrillic letters, so the text search misses words written in another case. Make a database "
           "with a UTF-8 locale (createdb -T template0 -E UTF8 --locale=ru_RU.UTF-8 docreg, or C.UTF-8) and move "
           "the registers into it with docreg-db copy.";
}

} // namespace docreg
