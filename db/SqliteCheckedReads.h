// The SQLite engine's file layer: the machine's own, except that a read cut short inside the file is a failed read.
#pragma once

namespace docreg {

/// The name of the SQLite VFS the engine opens its files with, registered at the first call. Every call goes to
/// the default VFS of the moment. A read that comes back short although the file is longer than what was asked
/// (a disk or network share failing under the file) is reported as SQLITE_IOERR_READ: SQLite would take it for the
/// end of the file, fill the rest with zeros and then call an intact file "malformed".
const char* checkedReadsVfs();

} // namespace docreg
