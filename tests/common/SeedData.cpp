// Writing the seed data set.
#include "tests/common/SeedData.h"

#include "tests/common/TestDatabase.h"

#include <string>
#include <vector>

namespace docreg::test {
namespace {

// Turns one shared list of four documents into rows of both registers. seedDocuments fills the
// reference lists first, and the order of those inserts gives the numbers the documents refer to.
// It then runs seedRegister once per register; the two runs differ only in the tables, the key
// column and the subject they use. The UPDATE at the end links a row of one register to a row of
// the other, so both must be written before it.
struct Assignment {
    int64_t executor;
    const char* date;
    bool done;
};

struct Document {
    const char* incomingSubject;
    const char* outgoingSubject;
    // Three states: done, not done, and no value, which is stored as NULL.
    std::optional<bool> done;
    std::vector<Assignment> assignments;
    std::vector<Value> details; ///< date_control, date_priem, id_type_1, id_type, id_source, id_palce, descr
};

const std::vector<Document>& documents() {
    const Value none;
    auto id = [](int64_t number) { return Value::integer(number); };
    auto text = [](const char* value) { return Value::text(value); };
    // Built on the first call only; later calls return the same list, so callers must not change
    // it.
    static const std::vector<Document> list = {
        {"Первый",
         "Ответ",
         false,
         {{1, "2026-03-06", false}, {2, "2026-03-07", true}},
         {text("2026-03-05"), text("2026-03-01"), id(1), id(1), id(1), id(1), text("Содержание первого")}},
        {"Второй",
         "Запрос",
         false,
         {{3, "2026-03-08", false}},
         {none, text("2026-03-02"), id(2), id(2), id(2), id(1), none}},
        {"Третий", "Уведомление", true, {{2, "2026-03-09", true}}, {none, none, none, none, id(99), none, none}},
        {"Четвёртый", "Приглашение", std::nullopt, {}, {none, none, none, none, none, none, none}},
    };
    return list;
}

struct Register {
    const char* table;
    const char* assignmentTable;
    const char* keyColumn;
    bool incoming;
};

void seedRegister(Connection& connection, const Register& side) {
    for (const Document& document : documents()) {
        // A copy, because the shared list serves both registers. Its seven details, the subject
        // and the flag make nine values, in the order of the nine columns named below.
        std::vector<Value> values = document.details;
        values.push_back(Value::text(side.incoming ? document.incomingSubject : document.outgoingSubject));
        values.push_back(flagValue(document.done));
        int64_t number =
            insertRow(connection, side.table,
                      "date_control, date_priem, id_type_1, id_type, id_source, id_palce, descr, tema, IsDo", values);
        // `number` is the row just inserted, so the assignments hang on it; a document without
        // assignments writes none.
        for (const Assignment& assignment : document.assignments)
            insertRow(connection, side.assignmentTable, std::string(side.keyColumn) + ", id_makers, date2, IsDo",
                      {Value::integer(number), Value::integer(assignment.executor), Value::text(assignment.date),
                       flagValue(assignment.done)});
    }
}

} // namespace

Value flagValue(std::optional<bool> flag) {
    // Tests whether there is a value, not what it is: false gives 0, and only a missing value
    // gives NULL.
    return flag ? Value::integer(*flag ? 1 : 0) : Value();
}

void seedDocuments(Connection& connection) {
    for (const char* name : {"Бумага", "Факс"})
        insertRow(connection, "nosit", "name", {Value::text(name)});
    for (const char* name : {"Письмо", "Приказ"})
        insertRow(connection, "type_doc", "name", {Value::text(name)});
    for (const char* name : {"ООО «Вектор»", "Администрация"})
        insertRow(connection, "source", "name", {Value::text(name)});
    insertRow(connection, "place", "name", {Value::text("Архив")});
    for (const char* name : {"Иванов И. П.", "Петрова А. С.", "Сидоров В. В."})
        insertRow(connection, "makers", "FIO", {Value::text(name)});
    seedRegister(connection, {"vhod", "VhodMakers", "id_vhod", true});
    seedRegister(connection, {"vihod", "VihodMakers", "id_vihod", false});
    // Outgoing document 1 now answers incoming document 2.
    connection.execute("UPDATE vihod SET id_vhod = ? WHERE number = ?",
                       {Value::integer(kSingleOpen), Value::integer(kMixed)});
}

} // namespace docreg::test
