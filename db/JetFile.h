// Recognising the old format's database files, where a connection is opened, so that none is taken for a broken
// database of this program.
#pragma once

#include "db/DatabaseError.h"

#include <filesystem>

namespace docreg {

/// Whether the file begins as a Jet (Access .mdb) or its successor's (.accdb) database does.
bool isJetDatabaseFile(const std::filesystem::path& file);

/// `error` as it is, or, where it refuses a file that is a Jet one (as no database of the engine's, or as one that
/// could not be saved to), the error NotADatabase with the reason JetFile and the same message.
DatabaseError recogniseJetFile(const DatabaseError& error);

} // namespace docreg
