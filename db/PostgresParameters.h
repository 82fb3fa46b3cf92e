// libpq's connection keywords, taken from the keys of a "Provider=PostgreSQL" connection string.
#pragma once

#include "db/SessionLimits.h"

#include <string>
#include <utility>
#include <vector>

namespace docreg {

class ConnectionString;

/// "Data Source", "Server" or "Host" -> host (a path is the folder of the server's Unix socket), "Port" -> port,
/// "Initial Catalog" or "Database" -> dbname, "User ID" -> user, "Password" -> password, "SSL Mode" -> sslmode,
/// "Timeout" -> connect_timeout (seconds; 15 unless given). A key that is absent or empty is left to libpq's
/// own defaults and environment (PGHOST, PGUSER, ~/.pgpass, PGPASSWORD ...). Other keys are ignored.
/// Several hosts ("db1,db2", each with its port where "Port" lists several) connect to the one that takes writes.
/// The session always talks UTF-8 and ISO dates, waits for a lock and runs a statement as long as `limits` (or the
/// string's "Lock Timeout" and "Command Timeout") allow, and has the link probed so that a vanished server ends it.
std::vector<std::pair<std::string, std::string>> libpqParameters(const ConnectionString& settings,
                                                                 const SessionLimits& limits = {});

/// `defaults`, with the connection string's "Lock Timeout" and "Command Timeout" (whole seconds, 0: no bound) in
/// their place where it gives them; an error for a value that is no such number.
SessionLimits sessionLimits(const ConnectionString& settings, const SessionLimits& defaults);

} // namespace docreg
