// Polling libpq's connection sequence on its socket, in ticks that ask the wait observer whether to go on.
#include "db/PostgresConnect.h"

#include "db/DatabaseError.h"
#include "db/Text.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace docreg {

std::optional<std::string> awaitConnection(PGconn* connection, PostgresPollingStatusType (*poll)(PGconn*), int boundMs,
                                           WaitObserver* observer) {
    if (!connection)
        return "out of memory";
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    WaitWatch watch(observer, WaitCause::Connect);
    // As libpq asks: the sequence starts as if the last poll had said "writing".
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    for (;;) {
        if (state == PGRES_POLLING_OK)
            return std::nullopt;
        if (state == PGRES_POLLING_FAILED)
            return std::string(trim(PQerrorMessage(connection)));
        const auto now = Clock::now();
        if (now >= deadline)
            return "The server did not take the connection within " + std::to_string(boundMs / 1000) + " seconds";
        auto until = std::min(deadline, now + kWaitTick);
        int waitMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
        // The socket changes when libpq tries the next of several servers.
        pollfd socket{PQsocket(connection), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        int ready = ::poll(&socket, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            if (!watch.keepWaiting())
                throw DatabaseError::waitCancelled(true, "The connection to the server was cancelled");
            continue;
        }
        state = poll(connection);
    }
}

} // namespace docreg
