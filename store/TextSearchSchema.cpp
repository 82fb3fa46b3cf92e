// The text index's tables, triggers and first fill in each engine's dialect.
#include "store/TextSearchSchema.h"

#include "db/SearchWords.h"
#include "db/SqliteSearchTokenizer.h"
#include "db/Text.h"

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
std::string searchedColumns(const SearchedRegister& documents) {
    std::string columns = "tema, descr";
    for (const SearchedName& name : searchedNames())
        if (!name.keyColumn.empty())
            columns += ", " + name.keyColumn;
    return columns + ", " + documents.linkColumn;
}

/// The documents whose entry a rename of `name`'s entry NEW changes.
std::string renamedCondition(const SearchedRegister& documents, const SearchedName& name) {
    if (!name.keyColumn.empty())
        return "d." + name.keyColumn + " = NEW.number";
    return "d.number IN (SELECT a." + documents.ownerColumn + " FROM " + documents.assignments +
           " a WHERE a.id_makers = NEW.number)";
}

std::string searchedText(SqlDialect dialect, const SearchedRegister& documents) {
    std::string text;
    for (const std::string& part : searchedTextParts(dialect, documents))
        text += (text.empty() ? "" : " || ' ' || ") + ("coalesce(" + part + ", '')");
    return text;
}

// SQLite: an FTS5 table whose rowid is the document's number.

std::string sqliteAdd(const SearchedRegister& documents, const std::string& condition) {
    return "INSERT INTO " + documents.index + " (rowid, body) SELECT d.number, " +
           searchedText(SqlDialect::Sqlite, documents) + " FROM " + documents.table + " d" +
           (condition.empty() ? "" : " WHERE " + condition) + ";";
}

std::string sqliteRefresh(const SearchedRegister& documents, const std::string& condition) {
    return "DELETE FROM " + documents.index + " WHERE rowid IN (SELECT d.number FROM " + documents.table + " d WHERE " +
           condition + "); " + sqliteAdd(documents, condition);
}

void appendSqlite(const SearchedRegister& documents, std::vector<std::string>& out) {
    const std::string& index = documents.index;
    std::string removal = "DELETE FROM " + index + " WHERE rowid = OLD.number;";
    auto trigger = [&](const std::string& name, const std::string& event, const std::string& body) {
        out.push_back("CREATE TRIGGER " + index + "_" + name + " AFTER " + event + " BEGIN " + body + " END");
    };
    out.push_back("CREATE VIRTUAL TABLE " + index + " USING fts5(body, tokenize = '" + kSqliteSearchTokenizer + "')");
    trigger("insert", "INSERT ON " + documents.table, sqliteAdd(documents, "d.number = NEW.number"));
    trigger("update", "UPDATE OF " + searchedColumns(documents) + " ON " + documents.table,
            removal + " " + sqliteAdd(documents, "d.number = NEW.number"));
    trigger("delete", "DELETE ON " + documents.table, removal);
    std::string owner = documents.ownerColumn;
    trigger("assignment_insert", "INSERT ON " + documents.assignments,
            sqliteRefresh(documents, "d.number = NEW." + owner));
    trigger("assignment_delete", "DELETE ON " + documents.assignments,
            sqliteRefresh(documents, "d.number = OLD." + owner));
    trigger("assignment_update", "UPDATE OF id_makers, " + owner + " ON " + documents.assignments,
            sqliteRefresh(documents, "d.number IN (OLD." + owner + ", NEW." + owner + ")"));
    for (const SearchedName& name : searchedNames())
        trigger(name.list, "UPDATE OF " + name.nameColumn + " ON " + name.list,
                sqliteRefresh(documents, renamedCondition(documents, name)));
    out.push_back(sqliteAdd(documents, ""));
}

// PostgreSQL: a table of each document's stems and exact forms, with one GIN index over both.

std::string postgresAdd(const SearchedRegister& documents, const std::string& condition) {
    return "INSERT INTO " + documents.index + " SELECT d.number, to_tsvector('" + kPostgresStemConfig +
           "', t.body), to_tsvector('simple', t.body) FROM " + documents.table +
           " d CROSS JOIN LATERAL (SELECT docreg_search_text(" + searchedText(SqlDialect::Postgres, documents) +
           ") AS body) t" + (condition.empty() ? "" : " WHERE " + condition);
}

void appendPostgres(const SearchedRegister& documents, std::vector<std::string>& out) {
    const std::string& index = documents.index;
    std::string refresh = index + "_refresh";
    auto triggerFunction = [&](const std::string& name, const std::string& body, const std::string& event) {
        out.push_back("CREATE FUNCTION " + index + "_" + name + "() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN " +
                      body + " RETURN NULL; END$$");
        out.push_back("CREATE TRIGGER " + index + "_" + name + " AFTER " + event + " FOR EACH ROW EXECUTE FUNCTION " +
                      index + "_" + name + "()");
    };
    out.push_back("CREATE TABLE " + index +
                  " (number integer PRIMARY KEY, stems tsvector NOT NULL, forms tsvector "
                  "NOT NULL)");
    out.push_back("CREATE FUNCTION " + refresh + "(documents integer[]) RETURNS void LANGUAGE sql AS $$DELETE FROM " +
                  index + " WHERE number = ANY(documents); " + postgresAdd(documents, "d.number = ANY(documents)") +
                  "$$");
    triggerFunction("document",
                    "IF TG_OP = 'DELETE' THEN DELETE FROM " + index + " WHERE number = OLD.number; ELSE PERFORM " +
                        refresh + "(ARRAY[NEW.number]); END IF;",
                    "INSERT OR DELETE OR UPDATE OF " + searchedColumns(documents) + " ON " + documents.table);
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
    out.push_back(postgresAdd(documents, ""));
    // Built after the fill, once over all the rows.
    out.push_back("CREATE INDEX " + index + "_match ON " + index + " USING gin (stems, forms)");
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

std::vector<std::string> searchedTextParts(SqlDialect dialect, const SearchedRegister& documents) {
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
    return parts;
}

std::vector<std::string> textSearchStatements(SqlDialect dialect, const std::vector<TableDef>& tables) {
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
        dialect == SqlDialect::Sqlite ? appendSqlite(documents, out) : appendPostgres(documents, out);
    return out;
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
