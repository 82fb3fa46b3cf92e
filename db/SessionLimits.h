// How long a session on a server waits: for another seat's lock, for a statement, for an answer at all.
#pragma once

namespace docreg {

/// A connection string's "Lock Timeout" and "Command Timeout" (seconds) take the place of these.
struct SessionLimits {
    /// As long as SQLite waits for another seat's write lock.
    int lockSeconds = 5;
    /// 0: a statement may run as long as it needs (the tool's copies and upgrades).
    int statementSeconds = 0;

    /// A desk's: no action of a clerk runs a statement for longer, so one that does is waiting on something.
    static SessionLimits interactive() { return {5, 20}; }
};

/// After the server's own statement bound, how long the program still waits for its answer before it takes the
/// server for gone: a stopped server answers nothing, and over a local link the kernel keeps acknowledging.
inline constexpr int kAnswerGraceSeconds = 5;

} // namespace docreg
