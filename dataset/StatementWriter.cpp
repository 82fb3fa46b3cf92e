// Composing a table dataset's statements.
#include "dataset/StatementWriter.h"

#include "db/DatabaseError.h"

namespace docreg {

namespace {

// The separator goes only between names, so one name stands alone and an empty list gives an empty
// text.
std::string joinNames(const std::vector<std::string>& names, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            out += separator;
        out += names[i];
    }
    return out;
}

} // namespace

// The select list is built from the members, not the parameters, which have been moved from by
// then. This relies on selectList_ being declared after table_ and columns_, as members are
// initialized in the order of their declaration.
StatementWriter::StatementWriter(std::string table, std::vector<std::string> columns, std::string keyColumn)
    : table_(std::move(table)), columns_(std::move(columns)), keyColumn_(std::move(keyColumn)),
      selectList_("SELECT " + joinNames(columns_, ", ") + " FROM " + table_) {}

Statement StatementWriter::selectAll() const {
    return {selectList_ + " ORDER BY " + keyColumn_, {}};
}

// A null linkValue finds no row, because in SQL a comparison with NULL by = is never true.
Statement StatementWriter::selectLinked(std::string_view linkColumn, const Value& linkValue) const {
    std::string link(linkColumn);
    return {selectList_ + " WHERE " + link + " = ? ORDER BY " + link + ", " + keyColumn_, {linkValue}};
}

Statement StatementWriter::selectByKey(int64_t key) const {
    return {selectList_ + " WHERE " + keyColumn_ + " = ?", {Value::integer(key)}};
}

// Parameters follow the marks: the keys first, then the link value. The keys should not be empty,
// as the text would then hold IN (), which standard SQL does not allow. The caller also keeps the
// list within the number of parameters its database accepts.
Statement StatementWriter::selectKeys(const std::vector<int64_t>& keys, std::string_view linkColumn,
                                      const Value& linkValue) const {
    Statement statement{selectList_ + " WHERE " + keyColumn_ + " IN (", {}};
    statement.parameters.reserve(keys.size() + 1);
    for (size_t i = 0; i < keys.size(); ++i) {
        statement.sql += i ? ", ?" : "?";
        statement.parameters.push_back(Value::integer(keys[i]));
    }
    statement.sql += ")";
    if (!linkColumn.empty()) {
        statement.sql += " AND " + std::string(linkColumn) + " = ?";
        statement.parameters.push_back(linkValue);
    }
    statement.sql += " ORDER BY " + keyColumn_;
    return statement;
}

// Each part adds its text and its value together, so marks and parameters stay in step. With after
// = 10 and limit = 50 the text ends in key > ? ORDER BY key LIMIT ? and the parameters are 10, 50.
Statement StatementWriter::selectFrom(std::optional<int64_t> after, std::optional<int64_t> upTo,
                                      std::optional<int64_t> limit) const {
    Statement statement{selectList_, {}};
    if (after) {
        statement.sql += " WHERE " + keyColumn_ + " > ?";
        statement.parameters.push_back(Value::integer(*after));
    }
    if (upTo) {
        // The first condition present has to open the WHERE clause, and that is this one when
        // after is not given.
        statement.sql += std::string(after ? " AND " : " WHERE ") + keyColumn_ + " <= ?";
        statement.parameters.push_back(Value::integer(*upTo));
    }
    statement.sql += " ORDER BY " + keyColumn_;
    if (limit) {
        statement.sql += " LIMIT ?";
        statement.parameters.push_back(Value::integer(*limit));
    }
    return statement;
}

// The inner SELECT takes the rows from the high end, the outer one turns them round. For keys 11
// to 20 with after = 10, upTo = 20 and limit = 3 it picks 20, 19, 18 and returns 18, 19, 20. The
// subquery has a name because some databases demand one.
Statement StatementWriter::selectLastOf(int64_t after, int64_t upTo, int64_t limit) const {
    return {"SELECT * FROM (" + selectList_ + " WHERE " + keyColumn_ + " > ? AND " + keyColumn_ + " <= ? ORDER BY " +
                keyColumn_ + " DESC LIMIT ?) AS last_rows ORDER BY " + keyColumn_,
            {Value::integer(after), Value::integer(upTo), Value::integer(limit)}};
}

Statement StatementWriter::selectKeyRange(int64_t first, int64_t last) const {
    return {selectList_ + " WHERE " + keyColumn_ + " BETWEEN ? AND ? ORDER BY " + keyColumn_,
            {Value::integer(first), Value::integer(last)}};
}

// The highest key is column 0 here as in selectLastKey(), so a reader can take it from the same
// place in both results.
Statement StatementWriter::selectCountAndLastKey() const {
    // Apart, each is quick: a count over the smallest index (SQLite counts its pages), the highest key at the end
    // of the key's; together they would scan every row.
    return {"SELECT (SELECT max(" + keyColumn_ + ") FROM " + table_ + "), (SELECT count(*) FROM " + table_ + ")", {}};
}

Statement StatementWriter::selectLastKey() const {
    return {"SELECT max(" + keyColumn_ + ") FROM " + table_, {}};
}

std::optional<Statement> StatementWriter::update(const Value& key, const std::vector<Value>& original,
                                                 const std::vector<Value>& changed,
                                                 const std::vector<bool>& overwritten) const {
    // The loop below indexes all the lists by column, so their sizes must agree; an empty
    // overwritten means that no column is marked.
    if (original.size() != columns_.size() || changed.size() != columns_.size() ||
        (!overwritten.empty() && overwritten.size() != columns_.size()))
        throw DatabaseError("Internal error: an update of " + table_ + " names the wrong number of columns.");
    std::vector<std::string> assignments;
    std::string conditions;
    Statement statement;
    // These values are kept apart because their marks come after the key's. With columns id, name,
    // note, changing 'A' to 'B' and NULL to 'x' in row 7 gives SET name = ?, note = ? WHERE id = ?
    // AND name = ? AND note IS NULL, with the parameters 'B', 'x', 7, 'A'.
    std::vector<Value> originals;
    for (size_t column = 0; column < columns_.size(); ++column) {
        const bool overwrite = !overwritten.empty() && overwritten[column];
        if (changed[column] == original[column] && !overwrite)
            continue;
        assignments.push_back(columns_[column] + " = ?");
        statement.parameters.push_back(changed[column]);
        if (overwrite)
            continue;
        // A test with = ? would never hold for NULL and the row would not be found, so NULL is
        // tested by IS NULL and binds no value.
        if (original[column].isNull()) {
            conditions += " AND " + columns_[column] + " IS NULL";
        } else {
            conditions += " AND " + columns_[column] + " = ?";
            originals.push_back(original[column]);
        }
    }
    if (assignments.empty())
        return std::nullopt;
    statement.sql =
        "UPDATE " + table_ + " SET " + joinNames(assignments, ", ") + " WHERE " + keyColumn_ + " = ?" + conditions;
    statement.parameters.push_back(key);
    statement.parameters.insert(statement.parameters.end(), originals.begin(), originals.end());
    return statement;
}

// An absent value and a null one differ: the absent column is left out and takes its default,
// while a null Value is written as NULL.
Statement StatementWriter::insert(const std::vector<std::optional<Value>>& values) const {
    if (values.size() != columns_.size())
        throw DatabaseError("Internal error: an insert into " + table_ + " names the wrong number of columns.");
    std::vector<std::string> names, marks;
    Statement statement;
    for (size_t column = 0; column < columns_.size(); ++column) {
        if (!values[column])
            continue;
        names.push_back(columns_[column]);
        marks.push_back("?");
        statement.parameters.push_back(*values[column]);
    }
    // With no column named, an empty column list would not be valid in SQLite, hence DEFAULT
    // VALUES.
    statement.sql = names.empty() ? "INSERT INTO " + table_ + " DEFAULT VALUES"
                                  : "INSERT INTO " + table_ + " (" + joinNames(names, ", ") + ") VALUES (" +
                                        joinNames(marks, ", ") + ")";
    return statement;
}

Statement StatementWriter::remove(const Value& key) const {
    return {"DELETE FROM " + table_ + " WHERE " + keyColumn_ + " = ?", {key}};
}

// Continues the text of remove(), which already has its WHERE, so each use can start with AND. The
// key is bound once for the delete and once more per use. When no row is deleted, the row may be
// in use or already gone; the statement does not tell which.
Statement StatementWriter::removeUnused(const Value& key, const std::vector<RowUse>& uses) const {
    Statement statement = remove(key);
    for (const RowUse& use : uses) {
        statement.sql += " AND NOT EXISTS (SELECT 1 FROM " + use.table + " WHERE " + use.column + " = ?)";
        statement.parameters.push_back(key);
    }
    return statement;
}

// DISTINCT works within one use: an owner with three rows there pointing at the key counts as one.
// The counts of the uses are then added up.
Statement StatementWriter::countOwners(const Value& key, const std::vector<RowUse>& uses) {
    std::vector<std::string> counts;
    Statement statement;
    for (const RowUse& use : uses) {
        counts.push_back("(SELECT COUNT(DISTINCT " + use.ownerColumn + ") FROM " + use.table + " WHERE " + use.column +
                         " = ?)");
        statement.parameters.push_back(key);
    }
    // Without uses the statement is SELECT 0, so the caller still gets its one row and column.
    statement.sql = "SELECT " + (counts.empty() ? std::string("0") : joinNames(counts, " + "));
    return statement;
}

} // namespace docreg
