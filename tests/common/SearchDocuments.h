// A small set of documents for the text search, with a case of each thing a query can find them by: word forms,
// «ё», case, phrases, prefixes, Latin words, numbers, the reference lists' names, the executors and the links.
#pragma once

#include "db/Connection.h"
#include "tests/common/DocumentDatabase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace docreg::test {

/// Into a database of the document schema without rows (every number given here):
/// - source {1 "Прокуратура Ленинского района", 2 "ООО «Ромашка»", 3 "Acme Corporation"}, type_doc {1 "Письмо"},
///   nosit {1 "Бумага"}, makers {1 "Ёлкина И. А.", 2 "Иванов П. П."}.
/// - incoming 1 (2026-02-01), sender 1: "О поставке ёлок", content "Ёлки для школ района".
/// - incoming 2 (2026-02-02), sender 2: "Акт сверки за 2026 год", content "Направляем акт сверки расчётов".
/// - incoming 3 (2026-02-03), sender 2: "Сверка акта", content "Акт и сверки приложены отдельно".
/// - incoming 4 (2026-02-04), sender 3, type 1, medium 1 (the only document with a type and a medium): "Письмо №
/// 15/3-к", content "Ответ на запросы, посланные
///   письмами", "На исходящее" "Исх. 77"; executor 1 ("Ёлкина И. А.").
/// - outgoing 1 (2026-02-05), sender 3: "Reports on running projects", content "The projects are running",
///   "На входящее" incoming 2; executor 2.
/// - outgoing 2 (2026-02-06), sender 1: "Ответ прокурору", content "Письма нет".
void insertSearchDocuments(Connection& connection);

/// The documents above in a database of the engine of the case's parameter, with a connection to it.
class SearchDocumentsTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
        connection = database->connect();
        insertSearchDocuments(*connection);
    }

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> connection;
};

} // namespace docreg::test
