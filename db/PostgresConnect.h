// Making a server connection without blocking: within a bound, told to a wait observer that may cancel.
#pragma once

#include "db/WaitObserver.h"

#include <libpq-fe.h>

#include <optional>
#include <string>

namespace docreg {

/// Drives a connection libpq has started (PQconnectStartParams, PQresetStart) with `poll` (PQconnectPoll,
/// PQresetPoll) until it is made: nothing then; otherwise why not, in libpq's words or saying that `boundMs` passed.
/// Throws Cancelled when the observer cancels.
std::optional<std::string> awaitConnection(PGconn* connection, PostgresPollingStatusType (*poll)(PGconn*), int boundMs,
                                           WaitObserver* observer);

} // namespace docreg
