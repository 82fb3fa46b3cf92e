// Reading the registers' row counts the database keeps (see RowCountSchema.h).
#pragma once

#include "dataset/RowCountSource.h"
#include "db/Connection.h"

#include <optional>

namespace docreg {

/// For a database of the current schema version, which keeps the counts; a table it keeps none of (not a register)
/// has its rows counted.
class RowCounts final : public RowCountSource {
public:
    /// `connection` must outlive this.
    explicit RowCounts(Connection& connection) : connection_(connection) {}
    std::optional<int64_t> rowCount(std::string_view table) override;

private:
    Connection& connection_;
};

} // namespace docreg
