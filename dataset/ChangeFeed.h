// What a snapshot needs to know to be brought up to date instead of read again: which rows of its table the
// database says have changed since it was read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace docreg {

/// Where a reader stands in the database's account of its changes. Only the feed that made it reads it.
class ChangePosition {
public:
    virtual ~ChangePosition() = default;
};

/// The rows of one table that changed after a position, and the position after them.
struct TableChanges {
    /// Keys (the key field's values) of the inserted, changed and deleted rows, ascending, each once. A key may name a
    /// row that has since changed back or was never seen: reading the row again is always right.
    std::vector<int64_t> keys;
    std::unique_ptr<ChangePosition> position;
};

/// A snapshot takes a position just before it reads a table whole, and asks later what changed after it.
class ChangeFeed {
public:
    virtual ~ChangeFeed() = default;
    /// Where the database stands now; null when it keeps no account of its changes, so that every read is whole.
    virtual std::unique_ptr<ChangePosition> position() = 0;
    /// What changed in `table` after `since`; nothing when that cannot be told any more (the account was
    /// trimmed past it, started anew, or is gone), so that the table must be read whole.
    virtual std::optional<TableChanges> changesSince(const ChangePosition& since, std::string_view table) = 0;
};

} // namespace docreg
