// The three roles of a database on a server, and what each may do, held by the server as privileges: a reader sees
// everything and changes nothing, a clerk keeps the documents and adds reference entries, an administrator may do
// everything, the history's correction included. A file has no roles: whoever may write the file may do everything.
#pragma once

#include "db/Connection.h"
#include "store/Schema.h"

#include <string>
#include <vector>

namespace docreg {

enum class Role { Clerk, Reader, Admin };

/// The role's name without the database's ("clerk"), as docreg-db grant takes it.
const char* roleWord(Role role);

/// The server's name of the role in the current database: the database's name and the word ("docreg_clerk"), so
/// that the databases of one server keep their roles apart.
std::string roleNameExpression(Role role);

/// The statements that make the roles where they are missing and give them their privileges on `tables` and the
/// bookkeeping tables (which exist already); none on a file. Where the user running them may not make roles, they
/// make none and give nothing: then only the tables' owner works in the database.
std::vector<std::string> roleStatements(SqlDialect dialect, const std::vector<TableDef>& tables);

} // namespace docreg
