// What docreg-db import and copy share: the new database they fill, and how they report on it.
#pragma once

#include "db/TableSource.h"

#include <string>

namespace docreg::tool {

/// Where the registers go: a new SQLite file, or an existing, empty database on a server.
struct TransferTarget {
    std::string file;             ///< the new file; empty for a server
    std::string connectionString; ///< the server's database, for a target that is no file

    /// A file name, or a connection string (any argument holding '='): "Provider=PostgreSQL;..." names a server,
    /// "Provider=SQLite;Data Source=FILE" a file.
    static TransferTarget fromArgument(const std::string& argument);
    /// For messages, without any password.
    std::string describe() const;
};

/// Whether an argument naming a database is a connection string rather than a file name: it holds '='.
bool isConnectionString(const std::string& argument);

/// Copies the registers from `source` (described as `sourceName` in messages) into `target`, with progress on
/// standard error and, at the end, the rows of every table counted on both sides. A new file is made under a
/// temporary name beside it and takes its name only once complete, so a failed or interrupted run never leaves a
/// file under it; a server database is filled in one transaction. Returns the exit code.
int runTransfer(TableSource& source, const std::string& sourceName, const TransferTarget& target);

} // namespace docreg::tool
