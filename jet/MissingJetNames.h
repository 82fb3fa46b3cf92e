// The errors for a table or column a Jet file does not hold, alike from the direct and the guarded read.
#pragma once

#include "db/DatabaseError.h"

#include <string>
#include <string_view>

namespace docreg {

/// The error for a table the Jet file at `path` does not hold.
DatabaseError missingJetTable(const std::string& path, std::string_view table);
/// The error for a column the table does not hold.
DatabaseError missingJetColumn(std::string_view table, std::string_view column);

} // namespace docreg
