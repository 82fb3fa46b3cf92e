// libpq's connection keywords, taken from the keys of a "Provider=PostgreSQL" connection string.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace docreg {

class ConnectionString;

/// "Data Source", "Server" or "Host" -> host (a path is the folder of the server's Unix socket), "Port" -> port,
/// "Initial Catalog" or "Database" -> dbname, "User ID" -> user, "Password" -> password, "SSL Mode" -> sslmode,
/// "Timeout" -> connect_timeout (seconds; 15 unless given). A key that is absent or empty is left to libpq's
/// own defaults and environment (PGHOST, PGUSER, ~/.pgpass, PGPASSWORD ...). Other keys are ignored.
/// The session always talks UTF-8 and ISO dates.
std::vector<std::pair<std::string, std::string>> libpqParameters(const ConnectionString& settings);

} // namespace docreg
