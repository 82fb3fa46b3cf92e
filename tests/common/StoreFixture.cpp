// Seeding the database of the data module tests.
#include "tests/common/StoreFixture.h"

namespace docreg::test {

void StoreTest::SetUp() {
    database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
    other = database->connect();
    Connection& c = *other;
    for (const char* name : {"Бумага", "Факс"})
        insertRow(c, "nosit", "name", {Value::text(name)});
    insertRow(c, "type_doc", "name", {Value::text("Письмо")});
    for (const char* name : {"ООО «Вектор»", "Администрация"})
        insertRow(c, "source", "name", {Value::text(name)});
    insertRow(c, "place", "name", {Value::text("Архив")});
    for (const char* name : {"Иванов И. П.", "Петрова А. С."})
        insertRow(c, "makers", "FIO", {Value::text(name)});
    const char* columns = "date_control, date_priem, id_type_1, id_type, id_source, id_palce, tema, descr, IsDo";
    insertRow(c, "vhod", columns,
              {Value::text("2026-02-01"), Value::text("2026-01-10"), Value::integer(1), Value::integer(1),
               Value::integer(1), Value::integer(1), Value::text("Первый"), Value::text("Содержание"),
               Value::integer(0)});
    insertRow(c, "vhod", columns,
              {Value(), Value::text("2026-01-11"), Value::integer(2), Value::integer(1), Value::integer(99),
               Value::integer(1), Value::text("Второй"), Value(), Value::integer(1)});
    insertRow(
        c, "vhod", columns,
        {Value(), Value(), Value(), Value(), Value::integer(2), Value(), Value::text("Третий"), Value(), Value()});
    insertRow(c, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
              {Value::integer(1), Value::integer(1), Value::text("2026-01-12"), Value::integer(0)});
    insertRow(c, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
              {Value::integer(1), Value::integer(2), Value::text("2026-01-13"), Value::integer(1)});
    insertRow(c, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
              {Value::integer(2), Value::integer(2), Value::text("2026-01-14"), Value::integer(1)});
    insertRow(c, "vihod", "tema, id_vhod, IsDo", {Value::text("Ответ"), Value::integer(2), Value::integer(0)});
}

void StoreTest::openModule() {
    database->writeOptions();
    WorkingDirectory cwd(database->dir());
    dm.DataModuleCreate();
}

} // namespace docreg::test
