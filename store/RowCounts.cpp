// Asking the database for a register's row count, and folding a server's rows of changes into one.
#include "store/RowCounts.h"

#include "db/Text.h"
#include "store/RowCountSchema.h"

namespace docreg {
namespace {

/// Rows of changes a server's count may gather before a reader folds them: the sum stays a read of a few pages.
constexpr int64_t kRowsBeforeFolding = 256;

} // namespace

bool RowCounts::mayFold() {
    // A reader's role (SELECT alone), or a standby that takes no writes, counts without folding; a writer folds.
    if (!mayFold_) {
        auto rows = connection_.query("SELECT (has_table_privilege(?, 'INSERT') AND has_table_privilege(?, 'DELETE')"
                                      " AND current_setting('transaction_read_only') = 'off')::integer",
                                      {Value::text(kRowCountTable), Value::text(kRowCountTable)});
        mayFold_ = rows->next() && rows->integerAt(0) == 1;
    }
    return *mayFold_;
}

std::optional<int64_t> RowCounts::rowCount(std::string_view table) {
    const std::string name = foldCase(table);
    auto rows =
        connection_.query(std::string("SELECT sum(counted), count(*) FROM ") + kRowCountTable + " WHERE table_name = ?",
                          {Value::text(name)});
    if (!rows->next() || rows->integerAt(1) == 0)
        return std::nullopt;
    const int64_t count = rows->integerAt(0);
    if (rows->integerAt(1) > kRowsBeforeFolding && !connection_.inTransaction() && mayFold())
        // One statement, so a desk folding at the same time takes only rows this one left: the rows it deletes
        // wait for this to end, and the row this adds is not in its view.
        connection_.execute(std::string("WITH folded AS (DELETE FROM ") + kRowCountTable +
                                " WHERE table_name = ? RETURNING counted) INSERT INTO " + kRowCountTable +
                                " SELECT ?, sum(counted) FROM folded HAVING count(*) > 0",
                            {Value::text(name), Value::text(name)});
    return count;
}

} // namespace docreg
