// Where a dataset learns how many rows a table holds without counting them: a register of a million documents
// opens on its count and its first page.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace docreg {

class RowCountSource {
public:
    virtual ~RowCountSource() = default;
    /// The rows `table` holds now; nothing when this source keeps no count of it, so that the rows are counted.
    virtual std::optional<int64_t> rowCount(std::string_view table) = 0;
};

} // namespace docreg
