// The SQLite engine's internals: a statement's rows read as it steps, or from memory once its connection writes.
#pragma once

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/SqliteStatement.h"

#include <optional>
#include <string>
#include <vector>

namespace docreg {

/// Steps through its statement as it is read. SQLite leaves a statement undefined once its own connection changes
/// the table under it, so before this connection writes, the rows not read yet are taken into memory
/// (bufferRest): a result set shows the database as it was when it began, on this engine as on every other.
class SqliteResultSet final : public ResultSet {
public:
    /// Registers in `openResults`, the connection's list of the result sets still stepping.
    SqliteResultSet(sqlite3* db, std::string_view sql, const std::vector<Value>& parameters,
                    SqliteStatementCache& statements, std::vector<SqliteResultSet*>& openResults);
    /// One that took its rows into memory left its connection's list then; the connection may be gone since.
    ~SqliteResultSet() override;
    SqliteResultSet(const SqliteResultSet&) = delete;
    SqliteResultSet& operator=(const SqliteResultSet&) = delete;

    int columnCount() const override { return static_cast<int>(names_.size()); }
    std::string columnName(int column) const override { return names_[column]; }
    bool next() override;
    bool isNull(int column) const override;
    int64_t integerAt(int column) const override;
    std::string_view textAt(int column) const override;
    std::optional<int64_t> integerOrNull(int column) const override;
    std::optional<std::string_view> textOrNull(int column) const override;

    /// Reads every remaining row into memory and ends the statement.
    void bufferRest();

private:
    struct BufferedCell {
        int type;
        int64_t integer;
        double real;
        size_t offset;
        size_t length;
    };

    int bufferedRows() const { return names_.empty() ? 0 : static_cast<int>(cells_.size() / names_.size()); }
    std::string_view liveText(int column) const;
    const BufferedCell& stored(int column) const {
        return cells_[static_cast<size_t>(bufferedRow_) * names_.size() + static_cast<size_t>(column)];
    }
    std::string_view storedText(const BufferedCell& cell) const {
        return std::string_view(texts_).substr(cell.offset, cell.length);
    }
    void readColumnNames();
    void unregister();

    std::optional<SqliteStatement> statement_; ///< until the rows are buffered
    std::vector<SqliteResultSet*>& openResults_;
    std::vector<std::string> names_;
    bool live_ = false;    ///< the statement stands on a row
    bool stepped_ = false; ///< it has been stepped once
    std::optional<DatabaseError> bufferFailure_;
    std::vector<BufferedCell> cells_;
    std::string texts_;
    int bufferedRow_ = -1;
    mutable std::vector<std::string> scratch_;
};

} // namespace docreg
