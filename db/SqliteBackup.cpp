// SQLite's online backup in small steps with pauses, so that a writer at another desk waits a step, not the copy.
#include "db/SqliteBackup.h"

#include "db/DatabaseError.h"
#include "db/SqliteConnection.h"
#include "db/SqliteFileChecks.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace docreg {
namespace {

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

Database open(const std::filesystem::path& file, int flags) {
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    Database owned(db);
    if (result != SQLITE_OK)
        throw DatabaseError("'" + file.string() +
                            "' cannot be opened: " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(result)));
    sqlite3_busy_timeout(db, SqliteConnection::kBusyTimeoutMs);
    return owned;
}

void syncFile(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw DatabaseError("'" + file.string() + "' cannot be written to the disk: " + std::strerror(errno));
}

using Clock = std::chrono::steady_clock;

/// Notes how long the source's lock was held, the longest of each time it was.
void noteLockHeld(Clock::time_point from, SqliteBackupReport& report) {
    report.longestLockHeld =
        std::max(report.longestLockHeld, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - from));
}

/// Copies `from` into `to` in steps of `pace`; false, with `to` left unfinished, once writers have started the copy
/// afresh more than pace.freshStarts times. Each step holds `from`'s read lock: its time goes into `report`.
bool copyInSteps(sqlite3* from, sqlite3* to, const std::filesystem::path& source, const SqliteBackupPace& pace,
                 SqliteBackupReport& report) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        throw DatabaseError("'" + source.string() + "' cannot be copied: " + sqlite3_errmsg(to));
    int result = SQLITE_OK;
    int starts = 0;
    int lastRemaining = -1;
    while ((result == SQLITE_OK || result == SQLITE_BUSY || result == SQLITE_LOCKED) && starts <= pace.freshStarts) {
        auto stepStarted = Clock::now();
        result = sqlite3_backup_step(backup, pace.pagesPerStep);
        noteLockHeld(stepStarted, report);
        int remaining = sqlite3_backup_remaining(backup);
        // More left than before the step: a writer changed the file and the copy began again.
        if (lastRemaining >= 0 && remaining > lastRemaining - pace.pagesPerStep && result != SQLITE_DONE)
            ++starts;
        lastRemaining = remaining;
        if (result != SQLITE_DONE)
            std::this_thread::sleep_for(pace.pause);
    }
    sqlite3_backup_finish(backup);
    if (result == SQLITE_DONE)
        return true;
    if (result == SQLITE_OK || result == SQLITE_BUSY || result == SQLITE_LOCKED)
        return false;
    throw DatabaseError("'" + source.string() + "' cannot be copied: " + sqlite3_errstr(result));
}

void runOn(sqlite3* db, const char* sql, const std::filesystem::path& file) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError("'" + file.string() + "' cannot be copied: " + sqlite3_errmsg(db));
}

/// Reads `bytes.size()` bytes of `in` into `bytes` in `pieces` reads side by side: the copy out of the system's
/// cache is bound by how fast one core copies memory, and several cores copy several times as fast. False on a
/// read that fails or ends early, with errno set.
bool readInPieces(int in, std::string& bytes, unsigned pieces) {
    const size_t pieceSize = (bytes.size() + pieces - 1) / pieces;
    std::vector<int> errors(pieces, 0);
    auto readPiece = [&](unsigned piece) {
        size_t done = std::min(bytes.size(), piece * pieceSize);
        const size_t end = std::min(bytes.size(), done + pieceSize);
        while (done < end) {
            ssize_t got = ::pread(in, bytes.data() + done, end - done, static_cast<off_t>(done));
            if (got <= 0) {
                errors[piece] = got < 0 ? errno : EIO;
                return;
            }
            done += static_cast<size_t>(got);
        }
    };
    std::vector<std::thread> readers;
    for (unsigned piece = 1; piece < pieces; ++piece)
        readers.emplace_back(readPiece, piece);
    readPiece(0);
    for (std::thread& reader : readers)
        reader.join();
    for (int error : errors)
        if (error != 0) {
            errno = error;
            return false;
        }
    return true;
}

/// The file's bytes, read while `from` holds the file's read lock: no writer commits meanwhile, so they are the
/// database as one moment saw it. The lock is held only while they are copied out of the system's cache, by several
/// cores at once, far shorter than a copy page by page (and not slowed by the sanitizers).
std::string readUnderReadLock(sqlite3* from, const std::filesystem::path& source, SqliteBackupReport& report) {
    // Everything that costs and needs no lock is done before it: the file is read once into the system's cache, and
    // the memory is taken and touched (a fresh page costs the system more than reading into it), with room for the
    // pages the desks add while the lock is waited for, so that the copy under the lock finds it all at hand.
    std::string bytes;
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw DatabaseError("'" + source.string() + "' cannot be read: " + std::strerror(errno));
    const unsigned pieces = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    struct stat status {};
    if (::fstat(in, &status) == 0) {
        bytes.resize(static_cast<size_t>(status.st_size));
        // Only to warm the cache: a read that fails fails again under the lock, where it is reported.
        readInPieces(in, bytes, pieces);
        bytes.resize(bytes.size() + std::max<size_t>(bytes.size() / 16, size_t(1) << 20));
    }
    Clock::time_point lockTaken{};
    try {
        runOn(from, "BEGIN", source);
        // The first read takes the lock, and rolls back a save cut short before it.
        runOn(from, "SELECT count(*) FROM sqlite_master", source);
        lockTaken = Clock::now();
        bool read = ::fstat(in, &status) == 0;
        if (read) {
            bytes.resize(static_cast<size_t>(status.st_size));
            read = readInPieces(in, bytes, pieces);
        }
        if (!read)
            throw DatabaseError("'" + source.string() + "' cannot be read: " + std::strerror(errno));
        runOn(from, "COMMIT", source);
    } catch (...) {
        sqlite3_exec(from, "ROLLBACK", nullptr, nullptr, nullptr);
        ::close(in);
        throw;
    }
    noteLockHeld(lockTaken, report);
    // Closed only now: closing a file lets go every lock this process holds on it, SQLite's read lock too.
    ::close(in);
    return bytes;
}

/// Written a piece at a time, each sent to the disk while the next is written and waited for before the one after:
/// the whole file left for the final sync would make the disk's queue so long that the desks' own syncs of their
/// saves wait behind it.
constexpr size_t kWrittenPiece = size_t(8) << 20;

void writeFile(const std::filesystem::path& target, const std::string& bytes) {
    int out = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool written = out >= 0;
    for (size_t done = 0; written && done < bytes.size();) {
        const size_t piece = std::min(kWrittenPiece, bytes.size() - done);
        ssize_t put = ::write(out, bytes.data() + done, piece);
        written = put > 0;
        if (!written)
            break;
        // The piece before this one is waited for; this one is only started. A write that fails is reported by the
        // sync of the whole file that follows.
        if (done >= kWrittenPiece)
            ::sync_file_range(out, static_cast<off_t>(done - kWrittenPiece), static_cast<off_t>(kWrittenPiece),
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        ::sync_file_range(out, static_cast<off_t>(done), put, SYNC_FILE_RANGE_WRITE);
        done += static_cast<size_t>(put);
    }
    int error = errno;
    if (out >= 0)
        ::close(out);
    if (!written)
        throw DatabaseError("'" + target.string() + "' cannot be written: " + std::strerror(error));
}

} // namespace

SqliteBackupReport backupSqliteFile(const std::filesystem::path& source, const std::filesystem::path& target,
                                    const SqliteBackupPace& pace) {
    SqliteBackupReport report;
    Database from = open(source, SQLITE_OPEN_READONLY);
    // Pages read from the mapped file, not a system call each: the steps hold the file's lock for less.
    sqlite3_exec(from.get(), "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
    // First into memory, so that a step is a copy between two memories; the file is written once the source is let
    // go.
    Database memory = open(":memory:", SQLITE_OPEN_READWRITE);
    if (!copyInSteps(from.get(), memory.get(), source, pace, report)) {
        // Writers never left the steps time to finish: the file's bytes are read whole, at once.
        memory.reset();
        report.readWhole = true;
        std::string bytes = readUnderReadLock(from.get(), source, report);
        from.reset();
        createOwnerOnlyFile(target);
        writeFile(target, bytes);
        syncFile(target);
        return report;
    }
    from.reset();
    createOwnerOnlyFile(target);
    Database to = open(target, SQLITE_OPEN_READWRITE);
    for (const char* setting : {"PRAGMA journal_mode = OFF", "PRAGMA synchronous = OFF"})
        if (sqlite3_exec(to.get(), setting, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DatabaseError("'" + target.string() + "' cannot be written: " + sqlite3_errmsg(to.get()));
    // The source is let go already: this copy holds no one's lock.
    SqliteBackupReport intoFile;
    copyInSteps(memory.get(), to.get(), source, {.pagesPerStep = -1, .pause = {}, .freshStarts = 0}, intoFile);
    to.reset();
    // No journal was kept for the new file, which nothing used yet: it is synced once, whole.
    syncFile(target);
    return report;
}

} // namespace docreg
