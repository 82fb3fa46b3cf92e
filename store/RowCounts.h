// Reading the registers' row counts the database keeps (see RowCountSchema.h).
#pragma once

#include "dataset/RowCountSource.h"
#include "db/Connection.h"

#include <optional>

namespace docreg {

/// For a database of the current schema version, which keeps the counts; a table it keeps none of (not a register)
/// has its rows counted. A server's rows of changes are folded only by a session that may write them.
class RowCounts final : public RowCountSource {
public:
    /// `connection` must outlive this.
    explicit RowCounts(Connection& connection) : connection_(connection) {}
    std::optional<int64_t> rowCount(std::string_view table) override;

private:
    /// Whether this session may fold a server's rows of changes; asked once.
    bool mayFold();

    Connection& connection_;
    std::optional<bool> mayFold_;
};

} // namespace docreg
