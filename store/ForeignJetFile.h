// Telling an old Jet file of the program, to convert, from another program's, by the tables its guarded reader lists.
#pragma once

#include "db/DatabaseError.h"
#include "jet/JetReaderProcess.h"

#include <string>
#include <vector>

namespace docreg {

/// `error` as it is, unless it is NotADatabase of the reason JetFile: then the file's tables are listed by a
/// GuardedJetSource that runs `readerCommand` (see there; empty where there is no reader), and the error becomes
/// OtherProgram where they hold none of the program's registers, stays as it was where they hold them, and becomes
/// JetFileUnread, its message saying why, where the reader could not list them.
DatabaseError recogniseForeignJetFile(const DatabaseError& error, const std::vector<std::string>& readerCommand,
                                      const JetReaderLimits& limits = {});

} // namespace docreg
