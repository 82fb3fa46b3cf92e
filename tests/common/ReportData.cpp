// Writing the reports' data set.
#include "tests/common/ReportData.h"

#include "tests/common/TestDatabase.h"

#include <string>

namespace docreg::test {

// Inserts a fixed set of directory entries, documents and assignments, and can then fill in card
// fields on some of those documents. No generated key is read back: rows refer to each other by
// literal numbers counted from 1 in insertion order, so the tables must start empty with fresh
// counters and the inserts must keep their order. seedReportCardFields updates existing documents,
// so it has to run after seedReportData.
void seedReportData(Connection& c, bool doneDates) {
    for (const char* name : {"Иванов И. П.", "Петрова А. С.", "Сидоров В. В.", "Белова Е. Н."})
        insertRow(c, "makers", "FIO", {Value::text(name)});
    insertRow(c, "source", "name", {Value::text("ООО «Вектор»")});
    insertRow(c, "nosit", "name", {Value::text("Бумага")});
    insertRow(c, "type_doc", "name", {Value::text("Письмо")});
    insertRow(c, "place", "name", {Value::text("Архив")});

    const Value none;
    auto text = [](const char* value) { return Value::text(value); };
    auto flag = [](bool done) { return Value::integer(done ? 1 : 0); };
    const char* columns = "tema, date_control, date_priem, id_source, id_type_1, id_type, id_palce, IsDo";
    insertRow(c, "vhod", std::string(columns) + ", on_vihod",
              {text("Просрочен давно"), text("2026-02-10"), text("2026-02-01"), Value::integer(1), Value::integer(1),
               Value::integer(1), Value::integer(1), flag(false), text("Исх. 5")});
    // An inner join with the senders would lose this row, and a test for IsDo = 0 would miss it,
    // because NULL = 0 is not true in SQL.
    insertRow(c, "vhod", "tema, date_control, id_source, IsDo",
              {text("Просрочен вчера"), text("2026-03-11 17:30:00"), Value::integer(99), none});
    // A date without a time compares as midnight: measured against the report moment, 10:00 that
    // day, this document would be late, but measured by day it is not.
    insertRow(c, "vhod", "tema, date_control, IsDo", {text("Срок сегодня"), text("2026-03-12"), flag(false)});
    // The control date is long past but the document is done, which separates a check for overdue
    // documents from a check of the date alone.
    insertRow(c, "vhod", "tema, date_control, IsDo", {text("Выполнен"), text("2026-01-01"), flag(true)});
    insertRow(c, "vhod", "tema, IsDo", {text("Без срока"), flag(false)});
    insertRow(c, "vihod", "tema, date_control, id_source, id_vhod, IsDo",
              {text("Ответ просрочен"), text("2026-02-10"), Value::integer(1), Value::integer(1), flag(false)});
    insertRow(c, "vihod", "tema, date_control, id_vhod, IsDo",
              {text("Ответ в срок"), text("2026-04-01"), Value::integer(99), flag(false)});

    // `document` counts within vhod or vihod, depending on `table`, so document 1 of VhodMakers
    // and document 1 of VihodMakers are different documents.
    struct Assignment {
        const char* table;
        int64_t document;
        int64_t executor;
        const char* doneDate; ///< nullptr: open
    };
    // The done dates lie on both sides of March's borders: 27.02 is out, 01.03 00:00 is in, 31.03
    // 23:00 is in and 01.04 00:00 is out. With 02.03 and 12.03 that makes four of the six done
    // assignments in March: one each for executors 1 and 2, two for executor 3. An upper limit of
    // "2026-03-31" without a time would lose the one at 23:00.
    const Assignment assignments[] = {
        {"VhodMakers", 1, 1, nullptr},
        {"VhodMakers", 1, 2, "2026-03-02"},
        {"VhodMakers", 1, 3, nullptr},
        {"VhodMakers", 3, 1, nullptr},
        {"VhodMakers", 4, 2, "2026-02-27"},
        {"VhodMakers", 4, 3, "2026-03-01 00:00:00"},
        {"VhodMakers", 5, 2, nullptr},
        {"VihodMakers", 1, 2, nullptr},
        {"VihodMakers", 1, 1, "2026-03-12 10:15:00"},
        {"VihodMakers", 2, 3, "2026-03-31 23:00:00"},
        {"VihodMakers", 2, 1, "2026-04-01 00:00:00"},
    };
    for (const Assignment& a : assignments) {
        std::string key = std::string(a.table) == "VhodMakers" ? "id_vhod" : "id_vihod";
        std::vector<Value> values = {Value::integer(a.document), Value::integer(a.executor), text("2026-01-15"),
                                     flag(a.doneDate != nullptr)};
        std::string names = key + ", id_makers, date2, IsDo";
        // The column name and its value are added together, so both lists keep the same length.
        // Without the column, IsDo alone tells done from open.
        if (doneDates) {
            names += ", date_done";
            values.push_back(a.doneDate ? text(a.doneDate) : none);
        }
        insertRow(c, a.table, names, values);
    }
}

void seedReportCardFields(Connection& c) {
    insertRow(c, "access_mark", "name", {Value::text("Для служебного пользования")});
    insertRow(
        c, "nomenclature", "case_index, title, retention, case_year",
        {Value::text("01-12"), Value::text("Переписка с организациями"), Value::text("5 лет"), Value::integer(2026)});
    // The values are bound in the order of the question marks, so a new column needs its value at
    // the same position. Access mark 1 and case 1 are the rows inserted just above.
    c.execute("UPDATE vhod SET reg_index = ?, sender_number = ?, sender_date = ?, signed_by = ?, sheets = ?, "
              "attachments = ?, attachment_sheets = ?, id_access = ?, id_case = ?, resolution = ?, "
              "resolution_author = ?, resolution_date = ?, id_controller = ? WHERE number = 1",
              {Value::text("Вх-2026/0001"), Value::text("12/345"), Value::text("2026-01-28"),
               Value::text("Петров П. П."), Value::integer(3), Value::integer(2), Value::integer(5), Value::integer(1),
               Value::integer(1), Value::text("В работу; ответ — к 10.02"), Value::text("Иванов И. П."),
               Value::text("2026-02-02"), Value::integer(2)});
    c.execute("UPDATE vhod SET id_access = 99 WHERE number = 2");
    // The attachments are an explicit 0 here, which a report can tell apart from the NULL of a
    // document with no count.
    c.execute("UPDATE vihod SET reg_index = ?, addressee = ?, signed_by = ?, sheets = ?, attachments = ?, id_case = ?, "
              "id_controller = ? WHERE number = 1",
              {Value::text("1-исх"), Value::text("ООО «Ромашка»"), Value::text("Сидоров В. В."), Value::integer(1),
               Value::integer(0), Value::integer(1), Value::integer(3)});
}

} // namespace docreg::test
