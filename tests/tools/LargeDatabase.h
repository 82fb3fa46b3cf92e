// A database of the tool's demo data with many more incoming documents, for what takes a while to copy.
#pragma once

#include <filesystem>

namespace docreg::test {

/// `dir`/large.db: the demo database with `documents` incoming documents added.
std::filesystem::path largeDatabase(const std::filesystem::path& dir, int documents);

} // namespace docreg::test
