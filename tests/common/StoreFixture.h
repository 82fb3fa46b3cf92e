// A data module over the seed data set, on each test engine.
#pragma once

#include "store/Unit3.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/PageRows.h"
#include "tests/common/SeedData.h"

#include <gtest/gtest.h>

#include <memory>

namespace docreg::test {

/// The seed data set (tests/common/SeedData.h) in a database of the test's own; the module opens on demand.
class StoreTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    /// Writes options.ini and runs the data module's creation handler in the test's folder.
    void openModule();

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> other; ///< a second seat on the same database
    TDM dm{pageRows()};
};

} // namespace docreg::test
