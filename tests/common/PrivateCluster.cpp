// Making, starting, stopping and suspending a test's own PostgreSQL cluster.
#include "tests/common/PrivateCluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace docreg::test {
namespace {

// Builds and drives a throwaway PostgreSQL server in a temporary folder, as a primary or as a
// standby copied from one. The constructors hand the folder to the server's owner, create the data
// directory, append the settings and start the server, in that order. Server programs run through
// runAsServerOwner, which throws with their output when they fail. Suspending and resuming instead
// signal the processes directly, found through the pid file and /proc.
bool runningAsRoot() {
    return ::geteuid() == 0;
}

/// The parent's process id from /proc/PID/stat; -1 when the process is gone.
pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // "PID (name) STATE PPID ...": the name may hold spaces and brackets, so the fields count from its last ')'.
    size_t close = line.rfind(')');
    // For "42 (a) b) S 7" the last bracket is the one after b, so the state read is S and the
    // parent 7.
    if (close == std::string::npos)
        return -1;
    char state = 0;
    int parent = -1;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2)
        return -1;
    return parent;
}

// Makes one shell word of the text: it's becomes 'it'\''s', where the quotation is closed, an
// escaped quote added and the quotation reopened.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

std::string serverProgramsFolder() {
    if (const char* bin = std::getenv("DOCREG_PG_BIN"))
        return bin;
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    // With the error code, a missing folder gives an empty loop instead of an exception, and the
    // function returns an empty path.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error))
        if (std::filesystem::exists(entry.path() / "bin" / "initdb"))
            candidates.push_back(entry.path() / "bin");
    if (candidates.empty())
        return {};
    // The newest version: the highest number.
    return std::max_element(candidates.begin(), candidates.end(),
                            [](const auto& a, const auto& b) {
                                // Compared as numbers, since as text "9" would come after "16".
                                // The version is the name of the folder that holds bin.
                                return std::stoi(a.parent_path().filename().string()) <
                                       std::stoi(b.parent_path().filename().string());
                            })
        ->string();
}

void runAsServerOwner(const std::string& command) {
    // Under root the command passes through two shells, so it is quoted once more as a whole. The
    // change to / spares the user postgres a current folder it may not enter.
    std::string line = runningAsRoot() ? "cd / && runuser -u postgres -- sh -c " + quoted(command) : command;
    std::unique_ptr<FILE, decltype(&::pclose)> pipe(::popen((line + " 2>&1").c_str(), "r"), &::pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    std::array<char, 4096> buffer;
    while (size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        output.append(buffer.data(), read);
    // release() gives up ownership first, so that the pipe is closed once and its exit status can
    // be read here.
    int status = ::pclose(pipe.release());
    if (status != 0)
        throw std::runtime_error(command + " failed: " + output);
}

int freeLoopbackPort() {
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // sin_port is still 0, which lets the system choose a port at bind; getsockname then tells
    // which one it chose.
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no free port on the loopback address");
    ::close(socket);
    return ntohs(address.sin_port);
}

bool PrivateCluster::available() {
    return !serverProgramsFolder().empty();
}

namespace {

/// The server refuses to run as root; its owner must be able to write the folder.
void giveToServerOwner(const std::filesystem::path& dir) {
    if (!runningAsRoot())
        return;
    const passwd* owner = ::getpwnam("postgres");
    if (!owner || ::chown(dir.c_str(), owner->pw_uid, owner->pw_gid) != 0)
        throw std::runtime_error("the folder of a test cluster cannot be given to the user postgres");
}

} // namespace

// The folder must change hands before initdb, which runs as the user postgres, and the settings
// can be appended only once initdb has written postgresql.conf.
PrivateCluster::PrivateCluster() : data_(dir_.path() / "data"), port_(freeLoopbackPort()) {
    giveToServerOwner(dir_.path());
    runAsServerOwner(serverProgramsFolder() + "/initdb -D " + quoted(data_.string()) +
                     " -U postgres -A trust -E UTF8 --locale=C.UTF-8 --no-sync");
    configure();
    start();
}

// The primary must be running, since pg_basebackup connects to it through the socket in its
// folder. The copy gets a folder and a port of its own, so both servers can run side by side.
PrivateCluster::PrivateCluster(StandbyOf standby) : data_(dir_.path() / "data"), port_(freeLoopbackPort()) {
    const PrivateCluster& primary = standby.primary;
    giveToServerOwner(dir_.path());
    // -R writes the standby's connection to the primary, with the name synchronous_standby_names knows it by.
    runAsServerOwner(serverProgramsFolder() + "/pg_basebackup -D " + quoted(data_.string()) + " -R -X stream -d " +
                     quoted("host=" + primary.dir_.path().string() + " port=" + std::to_string(primary.port_) +
                            " user=postgres application_name=standby"));
    configure();
    start();
}

void PrivateCluster::configure() const {
    // Later lines win over those a base backup copied from its primary.
    std::ofstream config(data_ / "postgresql.conf", std::ios::app);
    // The socket lies in the cluster's own folder, where psql() and a standby look for it. Without
    // fsync the data may not survive a crash of the machine, which a throwaway cluster can afford.
    config << "listen_addresses = '127.0.0.1'\nport = " << port_ << "\nunix_socket_directories = '"
           << dir_.path().string() << "'\nfsync = off\nmax_wal_senders = 4\nwal_level = replica\n";
}

// An immediate stop skips the shutdown checkpoint, so the next start goes through crash recovery.
void PrivateCluster::kill() {
    pgCtl("-m immediate -w stop");
}

// Waits up to 60 seconds for the promotion to finish.
void PrivateCluster::promote() {
    pgCtl("-w -t 60 promote");
}

void PrivateCluster::psql(const std::string& sql) const {
    // -X ignores any psqlrc and -w never asks for a password, so the call cannot hang on a prompt.
    // An SQL error gives a non-zero exit status, which runAsServerOwner turns into an exception.
    runAsServerOwner(serverProgramsFolder() + "/psql -X -q -w -v ON_ERROR_STOP=1 -h " + quoted(dir_.path().string()) +
                     " -p " + std::to_string(port_) + " -U postgres -d postgres -c " + quoted(sql));
}

PrivateCluster::~PrivateCluster() {
    try {
        // A suspended server could not act on the stop request, so it is woken first.
        resume();
        // A stopped server has no pid file, and pg_ctl would report an error for it.
        if (std::filesystem::exists(data_ / "postmaster.pid"))
            pgCtl("-m immediate -w stop");
    } catch (const std::exception&) {
        // The folder goes with the TempDir; a server that would not stop ends with the machine's next cleanup.
    }
}

std::string PrivateCluster::connectionString() const {
    return "Provider=PostgreSQL;Server=127.0.0.1;Port=" + std::to_string(port_) +
           ";User ID=postgres;Database=postgres;Timeout=60";
}

void PrivateCluster::pgCtl(const std::string& arguments) const {
    // The log file also takes the server's output away from the pipe of runAsServerOwner, which
    // would otherwise stay open, and be read, for as long as the server runs.
    runAsServerOwner(serverProgramsFolder() + "/pg_ctl -D " + quoted(data_.string()) + " -l " +
                     quoted((dir_.path() / "server.log").string()) + " " + arguments);
}

void PrivateCluster::start() {
    pgCtl("-w -t 60 start");
}

// A fast stop rolls back open transactions, disconnects the clients and shuts down in order,
// unlike kill().
void PrivateCluster::stop() {
    pgCtl("-m fast -w stop");
}

std::vector<pid_t> PrivateCluster::serverProcesses() const {
    std::ifstream pidFile(data_ / "postmaster.pid");
    pid_t postmaster = 0;
    // The first line of the pid file is the postmaster's process id; without the file there is no
    // server and the list is empty.
    if (!(pidFile >> postmaster))
        return {};
    std::vector<pid_t> processes{postmaster};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (!std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        pid_t pid = std::stoi(name);
        // Server processes are direct children of the postmaster, so one level is enough. A
        // process that ends during the walk has the parent -1 and is left out.
        if (parentOf(pid) == postmaster)
            processes.push_back(pid);
    }
    return processes;
}

// SIGSTOP cannot be caught: the connections stay open but nothing answers until resume(). The
// postmaster comes first in the list and so stops before its children.
void PrivateCluster::suspend() {
    for (pid_t pid : serverProcesses())
        ::kill(pid, SIGSTOP);
}

void PrivateCluster::resume() {
    for (pid_t pid : serverProcesses())
        ::kill(pid, SIGCONT);
}

} // namespace docreg::test
