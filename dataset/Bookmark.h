// A bookmark: the identity of a dataset's row, kept across the reopen after a save.
#pragma once

#include <cstdint>
#include <optional>

namespace docreg {

/// Holds the row's key, so it stays valid while a shown row has that key: a reopen keeps it, a delete or a
/// filter that hides the row makes it invalid. An empty bookmark (no current row, or a row being inserted) is
/// never valid.
struct Bookmark {
    std::optional<int64_t> key;
};

} // namespace docreg
