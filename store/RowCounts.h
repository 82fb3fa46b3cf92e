// Reading the registers' row counts the database keeps (see RowCountSchema.h).
#pragma once

#include "dataset/RowCountSource.h"
#include "db/Connection.h"

#include <optional>

namespace docreg {

/// Knows whether the database keeps the counts from the first question on; a database without them (made by an
/// earlier version and not upgraded) has its rows counted.
class RowCounts final : public RowCountSource {
public:
    /// `connection` must outlive this.
    explicit RowCounts(Connection& connection) : connection_(connection) {}
    std::optional<int64_t> rowCount(std::string_view table) override;

private:
    Connection& connection_;
    std::optional<bool> present_;
};

} // namespace docreg
