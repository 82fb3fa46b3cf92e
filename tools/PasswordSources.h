// Where docreg-db takes a server password from, other than the command line that every user can see: a file, or
// the terminal when the server asks (libpq itself reads PGPASSWORD and ~/.pgpass, or PGPASSFILE).
#pragma once

#include "db/DatabaseError.h"

#include <optional>
#include <string>

namespace docreg::tool {

/// Prints a warning on standard error when any of the arguments is a connection string that holds a password.
void warnOfPasswordsInArguments(int argc, char** argv);

/// The password in the first line of `file`; an error naming the file when it cannot be read.
std::string passwordFromFile(const std::string& file);

/// Whether a failure to connect is the server asking for a password that was not given.
bool serverAskedForPassword(const DatabaseError& error);

/// Asks for the password of the connection string's user on the terminal, without echo; nothing when standard
/// input is no terminal.
std::optional<std::string> askPasswordOnTerminal(const std::string& connectionString);

} // namespace docreg::tool
