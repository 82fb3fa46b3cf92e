// What every docreg-db command does around its own work: the database opened, and a failure printed in the tool's
// words with the exit code 1.
#pragma once

#include "db/Connection.h"
#include "tools/DatabaseArgument.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace docreg::tool {

/// The tool's words for a failure: an old Jet file is said with the command that converts it, a database of another
/// schema version with the command that upgrades it (or both versions), any other error by its what().
std::string failureText(const std::exception& error);

/// Prints "docreg-db: MESSAGE" on standard error and returns 1, the exit code of a failed command.
int reportFailure(const std::string& message);

/// Opens the database a command names; an old Jet file is refused as one (see failureText).
std::unique_ptr<Connection> openDatabase(const std::string& connectionString);

/// Runs `work` and returns its exit code; a failure escaping it is printed after `context` in the tool's words,
/// without any password of `connectionString`, and returns 1.
int runReporting(const std::function<int()>& work, const std::string& connectionString = {},
                 const std::string& context = {});

/// Opens `database`, runs `work` on it and returns 0; a failure of either is printed and returns 1.
int runOnDatabase(const DatabaseArgument& database, const std::function<void(Connection&)>& work);

/// As runOnDatabase, on a database of the program's current schema version only: an older or newer one is refused
/// (see requireCurrentSchema).
int runOnCurrentDatabase(const DatabaseArgument& database, const std::function<void(Connection&)>& work);

/// On a server whose database folds no Cyrillic letters, says on standard error what that does to the text search
/// and what to do.
void warnOfTextSearchLocale(Connection& connection);

/// Runs `change`, which changes a database all or nothing: its failure says that the database is left as it was.
void changeAllOrNothing(const std::function<void()>& change);

} // namespace docreg::tool
