// The grant and revoke commands: one role per user (clerk, reader or admin), held by the server.
#include "tools/RightsCommand.h"

#include "store/ServerRights.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"

#include <iostream>
#include <memory>

namespace docreg::tool {
namespace {

// Serves two subcommands with one options struct and one set of declarations; revoke is declared
// without a role and leaves that field empty. Both check the database argument first, then change
// the rights over a connection and print the outcome. The confirmation follows grantRole or
// revokeRoles, so an exception from either keeps it from being printed.
struct RightsOptions {
    std::string user;
    std::string role;
    DatabaseArgument database;
};

// Compares against roleWord, which also words the confirmation, so the spelling has one source.
// The parser's own list already refuses other words; the throw is reached only if that list and
// these roles drift apart.
Role roleOf(const std::string& word) {
    for (Role role : {Role::Clerk, Role::Reader, Role::Admin})
        if (word == roleWord(role))
            return role;
    throw UsageError("ROLE: '" + word + "' is none of clerk, reader, admin");
}

/// USER, then ROLE where the command takes one, then the database.
void declareArguments(CLI::App& command, RightsOptions& options, bool withRole) {
    // CLI11 fills positional arguments in the order they are declared, so moving these lines would
    // change what each word on the command line means.
    command.add_option("USER", options.user, "The server's user")->required();
    if (withRole)
        command.add_option("ROLE", options.role, "clerk, reader or admin")
            ->required()
            ->check(CLI::IsMember({"clerk", "reader", "admin"}));
    options.database.declare(command, "FILE", "A database file has no roles; give --connection");
}

} // namespace

CommandRunner addGrantCommand(CLI::App& tool) {
    auto options = std::make_shared<RightsOptions>();
    CLI::App* command = tool.add_subcommand(
        "grant", "Give a user of the server one role in the database, taking the others: clerk (registers and edits "
                 "documents, adds reference entries), reader (sees everything, changes nothing) or admin "
                 "(everything, reference lists in full and the history's correction included).");
    declareArguments(*command, *options, true);
    return [options] {
        options->database.requireOne("grant");
        // Roles are held by a server, so this check comes before any connection is opened.
        options->database.requireServerConnection("FILE");
        // Converted ahead of connecting, so an unknown word ends the command with the database
        // untouched.
        Role role = roleOf(options->role);
        return runOnCurrentDatabase(options->database, [&](Connection& connection) {
            grantRole(connection, options->user, role);
            std::cout << options->user << " is now " << roleWord(role) << " in " << options->database.describe()
                      << "\n";
        });
    };
}

CommandRunner addRevokeCommand(CLI::App& tool) {
    auto options = std::make_shared<RightsOptions>();
    CLI::App* command = tool.add_subcommand("revoke", "Take every role in the database from a user of the server.");
    // Revoking takes every role at once, so there is no role to ask for.
    declareArguments(*command, *options, false);
    return [options] {
        options->database.requireOne("revoke");
        options->database.requireServerConnection("FILE");
        return runOnCurrentDatabase(options->database, [&](Connection& connection) {
            revokeRoles(connection, options->user);
            std::cout << options->user << " has no role in " << options->database.describe() << " now\n";
        });
    };
}

} // namespace docreg::tool
