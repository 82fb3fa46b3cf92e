// Opening the data module of the store, workflow and tool tests.
#include "tests/common/StoreFixture.h"

namespace docreg::test {

void StoreTest::SetUp() {
    database = std::make_unique<DocumentDatabase>(GetParam());
    other = database->connect();
}

void StoreTest::openModule() {
    database->writeOptions();
    WorkingDirectory cwd(database->dir());
    dm.DataModuleCreate();
}

} // namespace docreg::test
