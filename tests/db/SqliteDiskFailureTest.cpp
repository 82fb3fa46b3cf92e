// A SQLite file whose disk fails under it, and one whose interrupted save waits in a read-only folder: each is said
// for what it is, and the file keeps what it held.
//
// The failing disk is a file system layer (a VFS) of the test's own over the machine's: it passes every call through
// until told to fail reads or writes with SQLITE_IOERR, as the operating system's EIO comes back to SQLite, or to cut
// reads short, as a share that went away gives fewer bytes than the file holds.
#include "db/DatabaseError.h"
#include "db/SqliteConnection.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/OrdinaryUser.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::atomic<bool> readsFail{false};
std::atomic<bool> readsCutShort{false}; ///< as a share gone away: a read gives fewer bytes than the file holds
std::atomic<bool> writesFail{false};

/// The test's file: its methods, then the machine's file it passes the calls to, in the same allocation.
struct FailingFile {
    sqlite3_file base;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FailingFile* failing(sqlite3_file* file) {
    return reinterpret_cast<FailingFile*>(file);
}

const sqlite3_io_methods kFailingMethods = {
    1, // no shared memory or memory mapping: the program's files keep a rollback journal
    [](sqlite3_file* f) { return failing(f)->real()->pMethods->xClose(failing(f)->real()); },
    [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
        if (readsFail)
            return SQLITE_IOERR_READ;
        if (readsCutShort) {
            // The machine's VFS zeroes what it could not read, and says so.
            std::memset(buffer, 0, static_cast<size_t>(amount));
            return SQLITE_IOERR_SHORT_READ;
        }
        return failing(f)->real()->pMethods->xRead(failing(f)->real(), buffer, amount, offset);
    },
    [](sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
        if (writesFail)
            return SQLITE_IOERR_WRITE;
        return failing(f)->real()->pMethods->xWrite(failing(f)->real(), buffer, amount, offset);
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
        return failing(f)->real()->pMethods->xTruncate(failing(f)->real(), size);
    },
    [](sqlite3_file* f, int flags) {
        if (writesFail)
            return SQLITE_IOERR_FSYNC;
        return failing(f)->real()->pMethods->xSync(failing(f)->real(), flags);
    },
    [](sqlite3_file* f, sqlite3_int64* size) {
        return failing(f)->real()->pMethods->xFileSize(failing(f)->real(), size);
    },
    [](sqlite3_file* f, int lock) { return failing(f)->real()->pMethods->xLock(failing(f)->real(), lock); },
    [](sqlite3_file* f, int lock) { return failing(f)->real()->pMethods->xUnlock(failing(f)->real(), lock); },
    [](sqlite3_file* f, int* reserved) {
        return failing(f)->real()->pMethods->xCheckReservedLock(failing(f)->real(), reserved);
    },
    [](sqlite3_file* f, int op, void* arg) {
        return failing(f)->real()->pMethods->xFileControl(failing(f)->real(), op, arg);
    },
    [](sqlite3_file* f) { return failing(f)->real()->pMethods->xSectorSize(failing(f)->real()); },
    [](sqlite3_file* f) { return failing(f)->real()->pMethods->xDeviceCharacteristics(failing(f)->real()); },
    nullptr, // version 2 and 3 calls
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

/// The machine's VFS with the test's files, made the default while it lives.
class FailingDisk {
public:
    // The machine's own by name: the default of the moment may be a layer over it, the program's among them.
    FailingDisk() : machine_(sqlite3_vfs_find("unix")), vfs_(*machine_) {
        vfs_.zName = "docreg-failing-disk";
        vfs_.szOsFile = static_cast<int>(sizeof(FailingFile)) + machine_->szOsFile;
        vfs_.pAppData = machine_;
        vfs_.xOpen = [](sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
            auto* machine = static_cast<sqlite3_vfs*>(vfs->pAppData);
            FailingFile* wrapper = failing(file);
            int rc = machine->xOpen(machine, name, wrapper->real(), flags, outFlags);
            // SQLite calls xClose only on a file whose methods are set.
            wrapper->base.pMethods = wrapper->real()->pMethods ? &kFailingMethods : nullptr;
            return rc;
        };
        vfs_.xDelete = [](sqlite3_vfs* vfs, const char* name, int syncDir) {
            auto* machine = static_cast<sqlite3_vfs*>(vfs->pAppData);
            return machine->xDelete(machine, name, syncDir);
        };
        vfs_.xAccess = [](sqlite3_vfs* vfs, const char* name, int flags, int* result) {
            auto* machine = static_cast<sqlite3_vfs*>(vfs->pAppData);
            return machine->xAccess(machine, name, flags, result);
        };
        vfs_.xFullPathname = [](sqlite3_vfs* vfs, const char* name, int size, char* out) {
            auto* machine = static_cast<sqlite3_vfs*>(vfs->pAppData);
            return machine->xFullPathname(machine, name, size, out);
        };
        // Loading extensions, randomness, sleeping and the clock are the machine's own: its pointers stay.
        vfs_.iVersion = 1;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FailingDisk() {
        readsFail = false;
        readsCutShort = false;
        writesFail = false;
        sqlite3_vfs_unregister(&vfs_);
    }
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

private:
    sqlite3_vfs* machine_;
    sqlite3_vfs vfs_;
};

/// A file with a table of `rows` rows of a few hundred bytes each: more pages than a read keeps in memory.
std::filesystem::path databaseOf(const TempDir& dir, int rows) {
    auto file = dir.path() / "docs.mdb";
    auto connection = SqliteConnection::createFile(file);
    connection->execute("CREATE TABLE item (number INTEGER PRIMARY KEY, note TEXT)");
    connection->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                        "INSERT INTO item (note) SELECT printf('%.300c', 'a') FROM n",
                        {Value::integer(rows)});
    return file;
}

TEST(SqliteDiskFailure, AFailingDiskIsSaidToBeTheDiskAndTheFileKeepsWhatItHeld) {
    FailingDisk disk;
    TempDir dir;
    const auto file = databaseOf(dir, 2000);
    SqliteConnection desk(file);
    const std::string before = fileBytes(file);

    struct Case {
        const char* what;
        std::atomic<bool>* failing;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"a save that cannot write", &writesFail,
         [&] { desk.execute("UPDATE item SET note = 'changed' WHERE number < 1000"); }},
        {"a read of pages another desk changed", &readsFail,
         [&] {
             {
                 // The other desk changes the file, so this one must read its pages from the disk again.
                 readsFail = false;
                 SqliteConnection(file).execute("UPDATE item SET note = note");
                 readsFail = true;
             }
             desk.query("SELECT count(*), sum(length(note)) FROM item")->next();
         }},
        {"an open that cannot read", &readsFail, [&] { SqliteConnection another(file); }},
        {"an open whose reads are cut short", &readsCutShort, [&] { SqliteConnection another(file); }},
        {"a read of changed pages cut short", &readsCutShort,
         [&] {
             {
                 readsCutShort = false;
                 SqliteConnection(file).execute("UPDATE item SET note = note");
                 readsCutShort = true;
             }
             desk.query("SELECT count(*), sum(length(note)) FROM item")->next();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *c.failing = true;
        DatabaseError error = thrownError(c.action);
        *c.failing = false;
        EXPECT_EQ(error.kind(), DatabaseErrorKind::DiskFailure) << error.what();
        EXPECT_THAT(error.what(), Not(HasSubstr("malformed")));
        SqliteConnection check(file);
        EXPECT_EQ(integerOf(check, "SELECT count(*) FROM item WHERE note = 'changed'"), 0);
        EXPECT_EQ(firstColumn(check, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
    // Once the disk serves again, the same desk saves.
    EXPECT_EQ(desk.execute("UPDATE item SET note = 'changed' WHERE number = 1"), 1);
    EXPECT_NE(fileBytes(file), before);
}

TEST(SqliteDiskFailure, AnInterruptedSaveInAReadOnlyFolderIsSaidSoAndFinishedOnceTheFolderIsWritable) {
    TempDir dir;
    const auto source = databaseOf(dir, 2000);
    // A save cut short: the file as a crash leaves it in the middle of a large change, with its journal beside it.
    const auto folder = dir.path() / "share";
    std::filesystem::create_directory(folder);
    const auto file = folder / "docs.mdb";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(source.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> owned(db, &sqlite3_close);
        // A small cache makes the change spill into the file before it commits.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA cache_size = 5; BEGIN; UPDATE item SET note = 'half-saved'", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        std::filesystem::copy_file(source, file);
        std::filesystem::copy_file(source.string() + "-journal", file.string() + "-journal");
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    ASSERT_GT(std::filesystem::file_size(file.string() + "-journal"), 0u);
    openToEveryone(dir.path());
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);

    std::string message = errorMessageAsOrdinaryUser([&] { SqliteConnection desk(file); });
    EXPECT_THAT(message, HasSubstr("has the journal of a save that was interrupted"));
    EXPECT_THAT(message, HasSubstr("needs a writable folder"));
    EXPECT_TRUE(std::filesystem::exists(file.string() + "-journal"));

    openToEveryone(folder);
    EXPECT_EQ(errorMessageAsOrdinaryUser([&] {
                  SqliteConnection desk(file);
                  if (integerOf(desk, "SELECT count(*) FROM item WHERE note = 'half-saved'") != 0)
                      throw DatabaseError("the interrupted save was not rolled back");
              }),
              "(no error)");
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
}

} // namespace
} // namespace docreg::test
