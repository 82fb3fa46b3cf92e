// A VFS over the default one that tells a read cut short inside the file from the file's end.
#include "db/SqliteCheckedReads.h"

#include <sqlite3.h>

namespace docreg {
namespace {

const char* const kName = "docreg-checked-reads";

/// The file SQLite holds: the methods below, and the default VFS's own file they pass each call to.
struct CheckedFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* file) {
    return reinterpret_cast<CheckedFile*>(file)->real;
}

sqlite3_vfs* self = nullptr;

/// The VFS every call goes to: the default one of the moment. This one is registered as no default, but comes
/// first in SQLite's list, and so becomes the default, once the one before it is unregistered; the next in the list
/// then serves.
sqlite3_vfs* underlying() {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    return vfs == self ? self->pNext : vfs;
}

int checkedRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* inner = real(file);
    int rc = inner->pMethods->xRead(inner, buffer, amount, offset);
    sqlite3_int64 size = 0;
    if (rc == SQLITE_IOERR_SHORT_READ && inner->pMethods->xFileSize(inner, &size) == SQLITE_OK &&
        offset + amount <= size)
        return SQLITE_IOERR_READ;
    return rc;
}

int checkedClose(sqlite3_file* file) {
    sqlite3_file* inner = real(file);
    int rc = inner->pMethods ? inner->pMethods->xClose(inner) : SQLITE_OK;
    sqlite3_free(inner);
    return rc;
}

// Each call as the default VFS's file makes it.
#define DOCREG_PASS(call, ...) real(file)->pMethods->call(real(file), ##__VA_ARGS__)

const sqlite3_io_methods kMethods = {
    3,
    checkedClose,
    checkedRead,
    [](sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
        return DOCREG_PASS(xWrite, buffer, amount, offset);
    },
    [](sqlite3_file* file, sqlite3_int64 size) { return DOCREG_PASS(xTruncate, size); },
    [](sqlite3_file* file, int flags) { return DOCREG_PASS(xSync, flags); },
    [](sqlite3_file* file, sqlite3_int64* size) { return DOCREG_PASS(xFileSize, size); },
    [](sqlite3_file* file, int lock) { return DOCREG_PASS(xLock, lock); },
    [](sqlite3_file* file, int lock) { return DOCREG_PASS(xUnlock, lock); },
    [](sqlite3_file* file, int* reserved) { return DOCREG_PASS(xCheckReservedLock, reserved); },
    [](sqlite3_file* file, int op, void* argument) { return DOCREG_PASS(xFileControl, op, argument); },
    [](sqlite3_file* file) { return DOCREG_PASS(xSectorSize); },
    [](sqlite3_file* file) { return DOCREG_PASS(xDeviceCharacteristics); },
    [](sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
        return DOCREG_PASS(xShmMap, region, size, extend, memory);
    },
    [](sqlite3_file* file, int offset, int count, int flags) { return DOCREG_PASS(xShmLock, offset, count, flags); },
    [](sqlite3_file* file) { DOCREG_PASS(xShmBarrier); },
    [](sqlite3_file* file, int deleteFlag) { return DOCREG_PASS(xShmUnmap, deleteFlag); },
    [](sqlite3_file* file, sqlite3_int64 offset, int amount, void** page) {
        return DOCREG_PASS(xFetch, offset, amount, page);
    },
    [](sqlite3_file* file, sqlite3_int64 offset, void* page) { return DOCREG_PASS(xUnfetch, offset, page); },
};

/// The same methods for a file of the default VFS without shared memory or memory mapping: SQLite then uses
/// neither.
const sqlite3_io_methods kMethodsVersion1 = [] {
    sqlite3_io_methods methods = kMethods;
    methods.iVersion = 1;
    return methods;
}();

#undef DOCREG_PASS

int checkedOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    sqlite3_vfs* vfs = underlying();
    auto* checked = reinterpret_cast<CheckedFile*>(file);
    checked->base.pMethods = nullptr;
    // The default VFS of the moment decides its file's size, so the file is allocated here, not by SQLite.
    checked->real = static_cast<sqlite3_file*>(sqlite3_malloc(vfs->szOsFile));
    if (!checked->real)
        return SQLITE_NOMEM;
    checked->real->pMethods = nullptr;
    int rc = vfs->xOpen(vfs, name, checked->real, flags, outFlags);
    if (!checked->real->pMethods) {
        sqlite3_free(checked->real);
        return rc;
    }
    checked->base.pMethods = checked->real->pMethods->iVersion >= 3 ? &kMethods : &kMethodsVersion1;
    return rc;
}

sqlite3_vfs makeVfs() {
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    sqlite3_vfs vfs{};
    vfs.iVersion = 1;
    vfs.szOsFile = sizeof(CheckedFile);
    vfs.mxPathname = base->mxPathname;
    vfs.zName = kName;
    vfs.xOpen = checkedOpen;
    vfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
        return underlying()->xDelete(underlying(), name, syncDir);
    };
    vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* result) {
        return underlying()->xAccess(underlying(), name, flags, result);
    };
    vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
        return underlying()->xFullPathname(underlying(), name, size, out);
    };
    vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return underlying()->xDlOpen(underlying(), name); };
    vfs.xDlError = [](sqlite3_vfs*, int size, char* out) { underlying()->xDlError(underlying(), size, out); };
    vfs.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) {
        return underlying()->xDlSym(underlying(), handle, symbol);
    };
    vfs.xDlClose = [](sqlite3_vfs*, void* handle) { underlying()->xDlClose(underlying(), handle); };
    vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) {
        return underlying()->xRandomness(underlying(), size, out);
    };
    vfs.xSleep = [](sqlite3_vfs*, int microseconds) { return underlying()->xSleep(underlying(), microseconds); };
    vfs.xCurrentTime = [](sqlite3_vfs*, double* now) { return underlying()->xCurrentTime(underlying(), now); };
    vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
        return underlying()->xGetLastError ? underlying()->xGetLastError(underlying(), size, out) : 0;
    };
    return vfs;
}

} // namespace

const char* checkedReadsVfs() {
    static sqlite3_vfs vfs = makeVfs();
    static const bool registered = (self = &vfs, sqlite3_vfs_register(&vfs, 0) == SQLITE_OK);
    return registered ? kName : nullptr;
}

} // namespace docreg
