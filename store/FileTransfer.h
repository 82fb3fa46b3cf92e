// The documents' files carried from one database into another, each checked against its checksum on the way.
#pragma once

#include "db/Connection.h"

#include <cstdint>

namespace docreg {

/// Copies every file row with its id and its chunks from `source` (which has the file tables) into `target`
/// (whose file tables are empty), in the caller's transaction on each side, one chunk in memory at a time; the
/// target's counter continues after the source's. A file whose chunks do not add up to its size and checksum stops
/// the copy, refused as Damaged. Returns how many files were copied.
int64_t copyDocumentFiles(Connection& source, Connection& target);

} // namespace docreg
