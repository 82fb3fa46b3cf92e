// Opens the engine a connection string names.
#pragma once

#include "db/Connection.h"
#include "db/SessionLimits.h"
#include "db/WaitObserver.h"

#include <memory>
#include <string>

namespace docreg {

/// "Provider" selects the engine: "Microsoft.Jet.OLEDB.4.0" (the default string's) and "SQLite" open
/// the SQLite file named by "Data Source" (relative to the working directory); "PostgreSQL" connects to
/// a server (keys as for libpqParameters), its session bounded by `limits`. Errors never show a password from the
/// string. `observer`, when given, hears every wait of the connection on the server or on another seat's lock, its
/// connect included, and may cancel it; it is called on the thread that uses the connection.
std::unique_ptr<Connection> openConnection(const std::string& connectionString, const SessionLimits& limits = {},
                                           WaitObserver* observer = nullptr);

/// Replaces every password the connection string holds by "***" in `message`.
std::string hidePasswords(std::string message, const std::string& connectionString);

} // namespace docreg
