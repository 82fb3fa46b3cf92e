// The statements a table dataset sends: SELECT of its columns, UPDATE found by the original values, INSERT, DELETE.
#pragma once

#include "db/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// A statement's text with `?` marks and the values bound to them, in order.
struct Statement {
    std::string sql;
    std::vector<Value> parameters;
};

/// Rows of another table that use this table's rows: `column` there holds the key of the row used, and `ownerColumn`
/// the key of what the using row belongs to (the row itself, or the document of an assignment).
struct RowUse {
    std::string table;
    std::string column;
    std::string ownerColumn;
};

/// Writes one table's statements; it only composes text and never runs it. Every value travels as a bound
/// parameter; table and column names go in as given. Row values are in the order of the columns given here.
class StatementWriter {
public:
    StatementWriter() = default;
    StatementWriter(std::string table, std::vector<std::string> columns, std::string keyColumn);

    /// Every row, in key order.
    Statement selectAll() const;
    /// The rows whose `linkColumn` equals `linkValue`, ordered by it and then by key.
    Statement selectLinked(std::string_view linkColumn, const Value& linkValue) const;
    /// The row with that key.
    Statement selectByKey(int64_t key) const;
    /// The rows with these keys, in key order; with a link column, only those whose link equals `linkValue`.
    Statement selectKeys(const std::vector<int64_t>& keys, std::string_view linkColumn = {},
                         const Value& linkValue = {}) const;
    /// The rows whose key is above `after` and at most `upTo` (each bound only when given), in key order; at most
    /// `limit` of them when given.
    Statement selectFrom(std::optional<int64_t> after, std::optional<int64_t> upTo = std::nullopt,
                         std::optional<int64_t> limit = std::nullopt) const;
    /// The last `limit` rows whose key is above `after` and at most `upTo`, in key order: read backwards by key.
    Statement selectLastOf(int64_t after, int64_t upTo, int64_t limit) const;
    /// The rows whose key lies between `first` and `last`, both included, in key order.
    Statement selectKeyRange(int64_t first, int64_t last) const;
    /// The table's highest key (NULL when it holds no row), and how many rows it holds.
    Statement selectCountAndLastKey() const;
    /// The table's highest key alone.
    Statement selectLastKey() const;

    /// Sets the columns whose value in `changed` differs from `original`, in the row found by its key and the
    /// original values of those columns, so that a row another seat has changed meanwhile is not found. A column
    /// marked in `overwritten` is set even to the value it had, and its original value does not take part in
    /// finding the row. Nothing when no column is to be set.
    std::optional<Statement> update(const Value& key, const std::vector<Value>& original,
                                    const std::vector<Value>& changed, const std::vector<bool>& overwritten = {}) const;
    /// Writes the columns that hold a value here; the others take their defaults.
    Statement insert(const std::vector<std::optional<Value>>& values) const;
    Statement remove(const Value& key) const;
    /// Deletes the row with that key only while no row of `uses` points at it, in this one statement, so that no
    /// use can slip in between a check and the delete.
    Statement removeUnused(const Value& key, const std::vector<RowUse>& uses) const;
    /// One row, one column: how many owners, over all of `uses`, point at the row with that key, each counted once.
    static Statement countOwners(const Value& key, const std::vector<RowUse>& uses);

private:
    std::string table_;
    std::vector<std::string> columns_;
    std::string keyColumn_;
    std::string selectList_;
};

} // namespace docreg
