// A consistent copy of a SQLite database file made while other connections keep writing to it.
#pragma once

#include <chrono>
#include <filesystem>

namespace docreg {

/// How the copy shares the file with its writers.
struct SqliteBackupPace {
    /// Pages copied at a time: each step holds the file's read lock only while it copies them.
    int pagesPerStep = 1024;
    /// The pause between steps, in which a writer waiting for the lock commits.
    std::chrono::milliseconds pause{5};
    /// A write by another connection starts the copy again; after this many fresh starts the file's bytes are read
    /// whole under the read lock instead (as long as reading them from the system takes), so that the copy ends even
    /// while writers never pause.
    int freshStarts = 3;
};

/// How long the copy kept the source's writers out.
struct SqliteBackupReport {
    /// The longest the source's read lock was held at once: a step of the online copy, or the read of the file
    /// whole. A writer at another connection waits at most this long for the copy, besides the other writers.
    std::chrono::microseconds longestLockHeld{};
    /// Whether writers kept starting the copy afresh, so that the file's bytes were read whole.
    bool readWhole = false;
};

/// Copies the database `source` page by page into the new file `target` (made readable and writable by its owner
/// only), with SQLite's online backup: the copy is the database as one moment saw it. The copy is made in memory
/// first (as much as the file's size), so that each step holds the source's lock only for copying between memories.
/// Where writers keep starting it afresh, the file's bytes are read into memory under the source's read lock and
/// written out once it is let go. An error names the file.
SqliteBackupReport backupSqliteFile(const std::filesystem::path& source, const std::filesystem::path& target,
                                    const SqliteBackupPace& pace = {});

} // namespace docreg
