// Keeping the change log short: entries older than a number of days are trimmed away.
#pragma once

#include "db/Connection.h"

#include <cstdint>

namespace docreg {

/// Removes the entries written more than `keepDays` days ago, all but the newest, and records how far the log
/// was trimmed, so that a desk whose position lies before that reads whole instead of missing changes. Runs in
/// one transaction of its own. Returns how many entries went.
int64_t trimChangeLog(Connection& connection, int keepDays);

} // namespace docreg
