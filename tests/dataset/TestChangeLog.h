// A change log of the dataset tests' own: triggers note the key of every row inserted, changed or deleted in the
// tables watched, and a change feed reads the notes, as a database's own log would tell a dataset.
#pragma once

#include "dataset/ChangeFeed.h"
#include "db/Connection.h"
#include "tests/common/TestDatabase.h"

#include <string>
#include <vector>

namespace docreg::test {

/// The log's table, and triggers noting the changes of `tables` (each keyed by its integer column `number`).
std::vector<std::string> changeLogStatements(Engine engine, const std::vector<std::string>& tables);

/// Reads the log through a connection of its own, which must outlive it.
class TestChangeLog final : public ChangeFeed {
public:
    explicit TestChangeLog(Connection& connection) : connection_(connection) {}

    std::unique_ptr<ChangePosition> position() override;
    std::optional<TableChanges> changesSince(const ChangePosition& since, std::string_view table) override;

private:
    Connection& connection_;
};

} // namespace docreg::test
