// The text search's documents.
#include "tests/common/SearchDocuments.h"

#include "tests/common/TestDatabase.h"

namespace docreg::test {
namespace {

// Writes a small set of Russian and English documents, with their senders, executors and
// assignments, for trying a text search on. insertSearchDocuments adds the directory entries first
// and then the documents through insertDocument. Later rows name earlier ones by literal numbers
// counted from 1, so the tables must start empty and the order must stay.
void insertDocument(Connection& connection, const std::string& table, const std::string& date, int64_t sender,
                    const std::string& subject, const std::string& content, Value link = {}, Value kind = {}) {
    // The link differs by table: vhod takes a text such as "Исх. 77", the other table the number
    // of an incoming document.
    std::string linkColumn = table == "vhod" ? "on_vihod" : "id_vhod";
    insertRow(connection, table, "date_priem, id_source, id_type, id_type_1, tema, descr, IsDo, " + linkColumn,
              {Value::text(date), Value::integer(sender), kind, kind, Value::text(subject), Value::text(content),
               Value::integer(0), link});
}

} // namespace

void insertSearchDocuments(Connection& connection) {
    for (const char* name : {"Прокуратура Ленинского района", "ООО «Ромашка»", "Acme Corporation"})
        insertRow(connection, "source", "name", {Value::text(name)});
    insertRow(connection, "type_doc", "name", {Value::text("Письмо")});
    insertRow(connection, "nosit", "name", {Value::text("Бумага")});
    for (const char* name : {"Ёлкина И. А.", "Иванов П. П."})
        insertRow(connection, "makers", "FIO", {Value::text(name)});
    insertDocument(connection, "vhod", "2026-02-01", 1, "О поставке ёлок", "Ёлки для школ района");
    // This document and the next share the words for act and reconciliation, but only here do they
    // stand side by side as "акт сверки", so a phrase search can be told from a search for
    // separate words.
    insertDocument(connection, "vhod", "2026-02-02", 2, "Акт сверки за 2026 год", "Направляем акт сверки расчётов");
    insertDocument(connection, "vhod", "2026-02-03", 2, "Сверка акта", "Акт и сверки приложены отдельно");
    insertDocument(connection, "vhod", "2026-02-04", 3, "Письмо № 15/3-к", "Ответ на запросы, посланные письмами",
                   Value::text("Исх. 77"), Value::integer(1));
    // Incoming document 4 is the one inserted just above, and executor 1 is the name that begins
    // with "Ё".
    insertRow(connection, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
              {Value::integer(4), Value::integer(1), Value::text("2026-02-10"), Value::integer(0)});
    insertDocument(connection, "vihod", "2026-02-05", 3, "Reports on running projects", "The projects are running",
                   Value::integer(2));
    insertRow(connection, "VihodMakers", "id_vihod, id_makers, date2, IsDo",
              {Value::integer(1), Value::integer(2), Value::text("2026-02-11"), Value::integer(0)});
    // "прокурору" is close to the name of sender 1, "Прокуратура", but is a different word.
    insertDocument(connection, "vihod", "2026-02-06", 1, "Ответ прокурору", "Письма нет");
}

} // namespace docreg::test
