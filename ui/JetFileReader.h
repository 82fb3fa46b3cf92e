// Where the windows find the reader of old Jet files: the database tool, which alone links libmdb.
#pragma once

#include <string>
#include <vector>

namespace docreg {

/// `docreg-db jet-reader` (see GuardedJetSource), the tool found beside the program or else on PATH; empty where
/// there is none.
std::vector<std::string> jetFileReader();

} // namespace docreg
