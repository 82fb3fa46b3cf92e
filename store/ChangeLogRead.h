// What both engines' change log readers share: the common part of a position and the check that a position is
// theirs, the join of the log's newest entry, and the keys' order.
#pragma once

#include "dataset/ChangeFeed.h"
#include "db/DatabaseError.h"
#include "store/ChangeLogSchema.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace docreg {

struct LogPosition : ChangePosition {
    int64_t epoch = 0;
    int64_t newestSeq = 0;
    int64_t newestStamp = 0; ///< SQLite: the entry's stamp; PostgreSQL: its xact_id
    /// Taken inside a transaction that may roll back what the reader saw.
    bool inTransaction = false;
};

/// The position as the reader of type `Position` made it; an error for one from another source.
template <typename Position>
const Position& positionOf(const ChangePosition& position) {
    auto* own = dynamic_cast<const Position*>(&position);
    if (!own)
        throw DatabaseError("Internal error: a change position from another source was given to the change log.");
    return *own;
}

/// The log's newest entry, joined as `m`.
inline const std::string kNewestEntryJoin =
    std::string(" LEFT JOIN ") + kChangeLogTable + " m ON m.seq = (SELECT max(seq) FROM " + kChangeLogTable + ")";

/// The keys ascending, each once.
inline void sortUnique(std::vector<int64_t>& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

} // namespace docreg
