// The check a backup passes before it takes its name, and a restore before it is read: the file is intact and
// every register holds the rows its kept count says.
#pragma once

#include "db/Connection.h"
#include "store/DocumentTransfer.h"

#include <string>
#include <vector>

namespace docreg {

/// On a SQLite database, SQLite's integrity check; on every engine, each table of the program counted, and each
/// register's count compared with the one the database keeps (TableCount::source is the kept count, or the rows
/// where none is kept; TableCount::target the rows). An error names `name` and says what is wrong.
std::vector<TableCount> checkCopy(Connection& copy, const std::string& name);

} // namespace docreg
