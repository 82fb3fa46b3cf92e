// A data module opened on a small seeded database, on each test engine.
#pragma once

#include "store/Unit3.h"
#include "tests/common/DocumentDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace docreg::test {

/// Reference lists: nosit {1 "Бумага", 2 "Факс"}, type_doc {1 "Письмо"}, source {1 "ООО «Вектор»", 2 "Администрация"},
/// place {1 "Архив"}, makers {1 "Иванов И. П.", 2 "Петрова А. С."}.
/// Incoming: 1 "Первый" (not done; assignments: maker 1 open, maker 2 done), 2 "Второй" (done; sender 99 is no
/// source; one done assignment), 3 "Третий" (IsDo NULL; no assignments).
/// Outgoing: 1 "Ответ" (id_vhod 2; no assignments).
class StoreTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    /// Writes options.ini and runs the data module's creation handler in the test's folder.
    void openModule();

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> other; ///< a second seat on the same database
    TDM dm;
};

} // namespace docreg::test
