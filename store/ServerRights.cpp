// Granting and revoking the database's roles, and reading the connected user's privileges from the server.
#include "store/ServerRights.h"

#include "db/DatabaseError.h"
#include "store/NumberingSchema.h"

#include <functional>

namespace docreg {
namespace {

// Moves a server's user between the three roles and reports what the connected user may do.
// grantRole and revokeRoles refuse a SQLite connection first, then make their changes inside
// allOrNothing, so a failure halfway leaves the user's roles as they were. Each change goes
// through runForUser, which has the server build the statement before executing it. readRights
// takes another path: it asks for table privileges, not for role names, and accepts a file as
// well.
void requireServer(Connection& connection) {
    if (connection.dialect() == SqlDialect::Sqlite)
        throw DatabaseError("A database file has no roles: whoever may write the file may do everything in it.");
}

/// The statement `format` makes of the role's and the user's names, each quoted by the server; nothing when
/// `onlyMember` and the user is no member of the role (who may not take the role from a user who lacks it anyway).
void runForUser(Connection& connection, const std::string& format, Role role, const std::string& user,
                bool onlyMember) {
    std::string name = roleNameExpression(role);
    auto rows = connection.query("SELECT format(?, " + name +
                                     ", ?::text), EXISTS (SELECT FROM pg_roles WHERE rolname = " + name +
                                     "), EXISTS (SELECT FROM pg_auth_members m JOIN pg_roles r ON r.oid = "
                                     "m.roleid JOIN pg_roles u ON u.oid = m.member WHERE r.rolname = " +
                                     name + " AND u.rolname = ?)",
                                 {Value::text(format), Value::text(user), Value::text(user)});
    // A SELECT without FROM yields exactly one row.
    rows->next();
    // Checked before membership, so a missing role is an error even for a REVOKE that would have
    // been skipped.
    if (rows->integerAt(1) == 0)
        throw DatabaseError(std::string("The database has no role ") + roleWord(role) +
                            "; docreg-db upgrade makes the roles when run by a user who may create roles.");
    if (onlyMember && rows->integerAt(2) == 0)
        return;
    connection.execute(rows->textAt(0));
}

void allOrNothing(Connection& connection, const std::function<void()>& change) {
    // Begun outside the try: if this fails, there is no transaction to roll back. A failing commit
    // is inside it and does roll back.
    connection.beginTransaction();
    try {
        change();
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

} // namespace

void grantRole(Connection& connection, const std::string& user, Role role) {
    requireServer(connection);
    allOrNothing(connection, [&] {
        for (Role other : {Role::Clerk, Role::Reader, Role::Admin})
            if (other != role)
                runForUser(connection, "REVOKE %I FROM %I", other, user, true);
        runForUser(connection, "GRANT %I TO %I", role, user, false);
    });
}

void revokeRoles(Connection& connection, const std::string& user) {
    requireServer(connection);
    allOrNothing(connection, [&] {
        // A user who holds none of the roles passes through without a single REVOKE.
        for (Role role : {Role::Clerk, Role::Reader, Role::Admin})
            runForUser(connection, "REVOKE %I FROM %I", role, user, true);
    });
}

DeskRights readRights(Connection& connection) {
    if (connection.dialect() == SqlDialect::Sqlite)
        return {};
    // Without a user argument has_table_privilege asks about the current user, counting what comes
    // through roles.
    auto rows = connection.query("SELECT has_table_privilege('vhod', 'UPDATE')::integer,"
                                 " has_table_privilege('makers', 'INSERT')::integer,"
                                 " has_table_privilege('makers', 'UPDATE')::integer,"
                                 " has_table_privilege(?, 'UPDATE')::integer",
                                 {Value::text(kNumberingTable)});
    rows->next();
    // The order must match the fields of DeskRights: UPDATE on vhod fills changeDocuments, INSERT
    // on makers addReferences, and so on.
    return {rows->integerAt(0) != 0, rows->integerAt(1) != 0, rows->integerAt(2) != 0, rows->integerAt(3) != 0};
}

} // namespace docreg
