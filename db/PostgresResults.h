// What the PostgreSQL engine's result sets share: libpq results owned, the server's words for a failure, and
// the values of one row read in the result's own form.
#pragma once

#include "db/DatabaseError.h"
#include "db/PostgresValues.h"

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

using PostgresResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

inline PostgresResult ownResult(PGresult* result) {
    return PostgresResult(result, &PQclear);
}

/// The server's own words: its primary message, and its detail where it gives one ("Key (number)=(1) ...");
/// libpq's message when the server gave none.
std::string serverMessage(PGconn* connection, const PGresult* result);
/// The failed statement's error: of kind PermissionDenied, naming the table, where the server refused it for want of a
/// right (SQLSTATE 42501), with the server's message as serverMessage gives it.
DatabaseError statementError(PGconn* connection, const PGresult* result);

/// One row of a result; the result must outlive the reader's use of it.
class PostgresResultRow {
public:
    void set(const PGresult* result, int row, bool binary) {
        result_ = result;
        row_ = row;
        binary_ = binary;
    }
    int columnCount() const { return PQnfields(result_); }
    std::string columnName(int column) const { return PQfname(result_, column); }
    bool isNull(int column) const { return PQgetisnull(result_, row_, column); }
    /// NULL reads 0, as SQLite reads it.
    int64_t integerAt(int column) const {
        return isNull(column) ? 0 : postgres::integerValue(raw(column), PQfname(result_, column));
    }
    std::string_view textAt(int column) const {
        if (scratch_.size() <= static_cast<size_t>(column))
            scratch_.resize(static_cast<size_t>(column) + 1);
        return isNull(column) ? std::string_view() : postgres::textValue(raw(column), scratch_[column]);
    }

private:
    postgres::RawValue raw(int column) const {
        return {PQftype(result_, column),
                binary_,
                {PQgetvalue(result_, row_, column), static_cast<size_t>(PQgetlength(result_, row_, column))}};
    }

    const PGresult* result_ = nullptr;
    int row_ = 0;
    bool binary_ = false;
    mutable std::vector<std::string> scratch_; ///< texts made from binary values, one per column
};

} // namespace docreg
