// A stored file written out to disk whole or not at all.
#pragma once

#include "store/DocumentFiles.h"

#include <filesystem>

namespace docreg {

/// Writes file `id` to `target` through `target`.partial beside it, renamed once the whole content is written and
/// checked against its checksum; on any failure nothing is left under either name.
void writeFileOut(DocumentFiles& files, int64_t id, const std::filesystem::path& target);

} // namespace docreg
