// A read-only source of tables and their rows: an old Jet file, or any database through its connection.
#pragma once

#include "db/Connection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// Tables are named as tableNames() spells them. Rows come as a ResultSet: integers (yes/no as 0/1) through
/// integerAt, everything else as UTF-8 text, a date-time as ISO text ("yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss").
class TableSource {
public:
    virtual ~TableSource() = default;

    virtual std::vector<std::string> tableNames() = 0;
    /// The table's columns in their stored order; an error naming the table when there is none.
    virtual std::vector<ColumnInfo> tableColumns(std::string_view table) = 0;
    virtual int64_t rowCount(std::string_view table) = 0;
    /// The last value the table's counter column gave out, where the source keeps it apart from the rows (so a
    /// deleted last row's number is not given again); nothing where it does not.
    virtual std::optional<int64_t> counterValue(std::string_view table, std::string_view column) = 0;
    /// Every row of the table, with `columns` in that order. One result at a time: read it to its end or
    /// destroy it before asking for the next.
    virtual std::unique_ptr<ResultSet> readRows(std::string_view table, const std::vector<std::string>& columns) = 0;
    /// The database behind the source, read in the source's one state, where it is a database of the program;
    /// nothing for an old file.
    virtual Connection* database() { return nullptr; }
};

} // namespace docreg
