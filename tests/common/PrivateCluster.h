// A PostgreSQL cluster of one test's own, for faults that must not touch the shared test server: a restart, a
// stopped server process, a standby taking over.
#pragma once

#include "tests/common/TestDatabase.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace docreg::test {

/// initdb into a temporary folder and a server listening on the loopback address at a free port (and on a Unix
/// socket in the folder); stopped and removed at destruction. Under root the server runs as the user postgres.
/// Skips nothing by itself: a test calls available() first.
class PrivateCluster {
public:
    PrivateCluster();
    /// A streaming standby of `primary` (pg_basebackup), started, on a port of its own; a synchronous one when the
    /// primary names it in synchronous_standby_names, as "standby".
    struct StandbyOf {
        const PrivateCluster& primary;
    };
    explicit PrivateCluster(StandbyOf standby);
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;

    /// Whether this machine has PostgreSQL's server programs.
    static bool available();

    /// "Provider=PostgreSQL;Server=127.0.0.1;Port=…;User ID=postgres;Database=postgres", over TCP as a desk connects.
    std::string connectionString() const;
    int port() const { return port_; }
    const std::filesystem::path& dataDir() const { return data_; }

    void start();
    /// A fast shutdown: every session is ended.
    void stop();
    /// As a power cut would: no checkpoint, no goodbye to the sessions.
    void kill();
    /// A standby becomes a primary that takes writes; returns once it does.
    void promote();
    /// Runs `sql` with psql as the server's owner, over its socket.
    void psql(const std::string& sql) const;
    /// SIGSTOP to the server and all its processes: it answers nothing, while the kernel still accepts its
    /// connections and acknowledges what is sent to it. resume() sends SIGCONT.
    void suspend();
    void resume();

private:
    /// The server's processes: the postmaster and its children.
    std::vector<pid_t> serverProcesses() const;
    void pgCtl(const std::string& arguments) const;
    /// The settings every cluster of a test gets: its port and socket folder, the loopback address.
    void configure() const;

    TempDir dir_;
    std::filesystem::path data_;
    int port_ = 0;
};

/// A free TCP port on the loopback address.
int freeLoopbackPort();

/// Runs `command` through the shell, as the user postgres under root; an exception with its output when it fails.
void runAsServerOwner(const std::string& command);

/// The folder of PostgreSQL's server programs (initdb, pg_ctl, pg_basebackup); empty when none is installed.
std::string serverProgramsFolder();

} // namespace docreg::test
