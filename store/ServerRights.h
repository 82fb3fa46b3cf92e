// Who may do what on a server: the roles given to its users, and what the connected user's role allows.
#pragma once

#include "db/Connection.h"
#include "store/RoleSchema.h"

#include <string>

namespace docreg {

/// Makes `role` the user's one role in the current database, taking the other two away.
void grantRole(Connection& connection, const std::string& user, Role role);
/// Takes every role of the current database from the user.
void revokeRoles(Connection& connection, const std::string& user);

/// What the connected user may do, as the server's privileges say; on a file everything.
struct DeskRights {
    bool changeDocuments = true;  ///< register, edit and delete documents and their assignments
    bool addReferences = true;    ///< add reference list entries
    bool changeReferences = true; ///< rename and delete them
    bool changeNumbering = true;  ///< set the registers' numbering rules
};
DeskRights readRights(Connection& connection);

} // namespace docreg
