// Demo data: a small Russian office's year of correspondence.
#include "tools/DemoData.h"

#include "db/Connection.h"
#include "db/DateTime.h"
#include "reports/DateFormat.h"
#include "store/NumberingRules.h"

#include <string>
#include <vector>

namespace docreg {
namespace {

// Fills the reference lists from the constants below, then generates documents for both registers
// with their card fields and assignments. Nothing is random: each value follows from the loop
// index by remainders, so two runs on the same day give the same data, while the dates move with
// today. Documents refer to list entries by position, counted from 1, so the lists have to go
// first into tables whose keys start at 1. The incoming register is written before the outgoing
// one, whose rows carry numbers within the incoming range.
const std::vector<std::string> kMedia = {"Бумага", "Электронная почта", "Факс", "Курьер", "Флеш-накопитель"};
const std::vector<std::string> kDocumentTypes = {"Письмо", "Приказ", "Распоряжение", "Договор",
                                                 "Счёт",   "Акт",    "Запрос",       "Служебная записка"};
const std::vector<std::string> kSenders = {"ООО «Вектор»",
                                           "Администрация города",
                                           "ИФНС России № 7",
                                           "АО «Стройинвест»",
                                           "Министерство образования области",
                                           "ЗАО «Телеком-Сервис»",
                                           "ГБУ «Центр занятости»",
                                           "ИП Смирнова Е. В."};
const std::vector<std::string> kPlaces = {"Канцелярия", "Архив", "Бухгалтерия", "Приёмная директора",
                                          "Юридический отдел"};
// The first entry is also the author of every resolution, so putting another name at the front
// changes all of those cards.
const std::vector<std::string> kExecutors = {"Иванов Иван Петрович",       "Петрова Анна Сергеевна",
                                             "Сидоров Алексей Николаевич", "Кузнецова Мария Игоревна",
                                             "Смирнов Дмитрий Олегович",   "Волкова Елена Викторовна"};
const std::vector<std::string> kAccessMarks = {"Для служебного пользования", "Коммерческая тайна",
                                               "Персональные данные"};
/// The nomenclature of cases: index, title, retention term.
const std::vector<std::vector<std::string>> kCases = {
    {"01-05", "Приказы по основной деятельности", "Постоянно"},
    {"02-12", "Переписка с организациями по основной деятельности", "5 лет"},
    {"03-07", "Договоры с контрагентами", "5 лет после истечения срока договора"},
    {"04-02", "Обращения граждан", "5 лет"},
};
const std::vector<std::string> kSigners = {"Директор Орлов В. А.", "Зам. директора Белова Н. Ю.",
                                           "Гл. бухгалтер Мельник О. П."};
const std::vector<std::string> kIncomingSubjects = {"О предоставлении отчётности за квартал",
                                                    "Запрос сведений о численности персонала",
                                                    "Приглашение на совещание",
                                                    "О проверке пожарной безопасности",
                                                    "Счёт на оплату услуг связи",
                                                    "Акт сверки взаимных расчётов",
                                                    "О продлении договора аренды",
                                                    "Требование о представлении документов",
                                                    "Коммерческое предложение",
                                                    "О проведении инвентаризации",
                                                    "Претензия по срокам поставки",
                                                    "Уведомление об изменении реквизитов"};
const std::vector<std::string> kOutgoingSubjects = {"Ответ на запрос сведений",
                                                    "Отчёт за квартал",
                                                    "Гарантийное письмо",
                                                    "Заявка на участие в конкурсе",
                                                    "Ответ на претензию",
                                                    "Сопроводительное письмо к договору",
                                                    "Запрос коммерческого предложения",
                                                    "Уведомление о расторжении договора",
                                                    "Информационное письмо",
                                                    "Подтверждение участия в совещании"};
// Chosen by i % 5 beside the subject. With twelve incoming subjects a pairing would repeat only
// after 60 documents; with ten outgoing subjects each one is always joined to the same text.
const std::vector<std::string> kContents = {
    "Просим рассмотреть и дать ответ в установленный срок.",
    "Документ поступил в одном экземпляре, копия передана исполнителю.",
    "Необходимо подготовить ответ с приложением подтверждающих документов.",
    "К письму приложены расчёты и пояснительная записка.",
    "Контроль исполнения возложен на заместителя директора.",
};

// Table and column names are joined into the SQL as they stand, so they must be constants from
// this code; only the names themselves are bound. The order of the vector is the order of
// insertion, which pick relies on for its keys.
void insertNames(Connection& connection, const std::string& table, const std::string& column,
                 const std::vector<std::string>& names) {
    for (const std::string& name : names)
        connection.execute("INSERT INTO " + table + " (" + column + ") VALUES (?)", {Value::text(name)});
}

/// The date `day` days after `first`.
std::string dateOf(const DateTime& first, int day) {
    // Going through the day number lets the sum cross the ends of months and years without any
    // calendar handling here.
    return DateTime::fromDayNumber(first.dayNumber() + day).toIsoString();
}

// Gives a key from 1 to count, the same for the same arguments. The salt keeps columns of one row
// from moving in step, and i / 3 breaks the plain cycle. For i = 5, salt = 2 and count = 8 the sum
// is 35 + 26 + 1 = 62, the remainder 6 and the key 7. A count of zero would divide by zero, so the
// lists must not be empty.
int pick(size_t i, size_t salt, size_t count) {
    return static_cast<int>((i * 7 + salt * 13 + i / 3) % count) + 1;
}

/// What the registration card records of the `i`th document of a register, received on `received`.
void insertCardFields(Connection& connection, bool incoming, int64_t number, size_t i, const DateTime& received) {
    std::string table = incoming ? "vhod" : "vihod";
    // Documents with an even i carry a resolution. Its text, author and date are either all set or
    // all null, so no card shows half of one.
    bool resolved = i % 2 == 0;
    // Bound by position: these nine values must keep the order of the first nine placeholders in
    // the UPDATE below. A column added there needs its value at the same place here.
    std::vector<Value> values = {
        Value::text(kSigners[i % kSigners.size()]),
        Value::integer(1 + static_cast<int64_t>(i % 4)),
        Value::integer(static_cast<int64_t>(i % 3)),
        i % 4 == 2 ? Value::integer(pick(i, 6, kAccessMarks.size())) : Value(),
        Value::integer(pick(i, 7, kCases.size())),
        resolved ? Value::text("Подготовить ответ в установленный срок") : Value(),
        resolved ? Value::text(kExecutors[0]) : Value(),
        resolved ? Value::text(DateTime::fromDayNumber(received.dayNumber() + 1).toIsoString()) : Value(),
        Value::integer(pick(i, 8, kExecutors.size())),
    };
    // Holds the SET columns that only one of the registers has. Each branch must push as many
    // values as it writes placeholders, in the same order, since they follow the nine shared ones.
    std::string own;
    if (incoming) {
        own = ", sender_number = ?, sender_date = ?, attachment_sheets = ?";
        // For i = 4 this gives "112/5": 100 + 12 before the slash and 1 + 4 after it.
        values.push_back(Value::text(std::to_string(100 + i * 3) + "/" + std::to_string(1 + i % 9)));
        values.push_back(Value::text(DateTime::fromDayNumber(received.dayNumber() - 2).toIsoString()));
        // Gives 2 or 4 sheets for remainders 1 and 2, and null, not zero, for every third
        // document.
        values.push_back(i % 3 ? Value::integer(static_cast<int64_t>(i % 3) * 2) : Value());
    } else {
        own = ", addressee = ?";
        // Steps of 5 through eight names share no factor with 8, so eight documents in a row name
        // eight different addressees.
        values.push_back(Value::text(kSenders[(i * 5) % kSenders.size()]));
    }
    // Has to be pushed last, because the WHERE placeholder follows every SET column, the
    // register's own included.
    values.push_back(Value::integer(number));
    connection.execute(
        "UPDATE " + table +
            " SET signed_by = ?, sheets = ?, attachments = ?, id_access = ?, id_case = ?, resolution = ?, "
            "resolution_author = ?, resolution_date = ?, id_controller = ?" +
            own + " WHERE number = ?",
        values);
}

/// Inserts one register's documents and their assignments; returns the documents' numbers.
std::vector<int64_t> insertDocuments(Connection& connection, bool incoming, int count) {
    // A document every five days, the newest ten days ago, so that a demo made today shows documents due, due
    // soon and overdue.
    const DateTime first = DateTime::fromDayNumber(DateTime::today().dayNumber() - 15 - (count - 1) * 5);
    std::vector<int64_t> numbers;
    const auto& subjects = incoming ? kIncomingSubjects : kOutgoingSubjects;
    for (int i = 0; i < count; ++i) {
        // Days counted from first. With 48 documents first lies 250 days back, so i = 0 is
        // received 245 days ago and i = 47, at day 240, ten days ago. The control date comes 20
        // days after receipt: i = 47 is due in ten days, i = 45 today and i = 44 was due five days
        // ago.
        int received = 5 + i * 5;
        std::vector<Value> values = {
            Value::text(dateOf(first, received + 20)),   Value::text(dateOf(first, received)),
            Value::integer(pick(i, 1, kMedia.size())),   Value::integer(pick(i, 2, kDocumentTypes.size())),
            Value::integer(pick(i, 3, kSenders.size())), Value::integer(pick(i, 4, kPlaces.size())),
            Value::text(subjects[i % subjects.size()]),  Value::text(kContents[i % kContents.size()])};
        // Ten columns take ten placeholders: the eight values above, then the register's own
        // column, then IsDo. The two pushes below must stay in that order.
        std::string sql = "INSERT INTO " + std::string(incoming ? "vhod" : "vihod") +
                          " (date_control, date_priem, id_type_1, id_type, id_source, id_palce, tema, descr, " +
                          (incoming ? "on_vihod" : "id_vhod") + ", IsDo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        // The ninth value differs in kind. One incoming document in four gets a text, such as
        // number 101 for i = 1, dated three days after receipt. Every third outgoing document gets
        // the number i + 1, at most 34 among 36 documents and so within the 48 incoming ones
        // inserted earlier. The others get null.
        if (incoming)
            values.push_back(i % 4 == 1 ? Value::text("Исх. № " + std::to_string(100 + i) + " от " +
                                                      DateFormat::russian().text(
                                                          DateTime::fromDayNumber(first.dayNumber() + received + 3)))
                                        : Value());
        else
            values.push_back(i % 3 == 0 ? Value::integer(i + 1) : Value());
        // Every third document has all its assignments done; the rest have at least one open.
        int assignments = i % 5 == 4 ? 0 : 1 + i % 3;
        bool allDone = i % 3 == 0;
        // A document without assignments is marked done as well: i = 4 has none and gets 1, though
        // allDone is false.
        values.push_back(Value::integer(allDone || assignments == 0 ? 1 : 0));
        connection.execute(sql, values);
        // Read before any other insert, while the document's row is still the latest one. The card
        // update and the assignments both find their document by this number.
        int64_t number = connection.lastInsertId(incoming ? "vhod" : "vihod");
        numbers.push_back(number);
        insertCardFields(connection, incoming, number, i, DateTime::fromDayNumber(first.dayNumber() + received));
        for (int a = 0; a < assignments; ++a) {
            // Where allDone is false, only the last assignment stays open: i = 5 has three, of
            // which the first two are done.
            bool done = allDone || a + 1 < assignments;
            // Carries the opening bracket and the first column, since the name of the key column
            // differs between the two tables; the statement below closes the bracket.
            std::string table = incoming ? "VhodMakers (id_vhod" : "VihodMakers (id_vihod";
            // A done assignment was done a few days after it was given.
            connection.execute("INSERT INTO " + table + ", id_makers, date2, IsDo, date_done) VALUES (?, ?, ?, ?, ?)",
                               {Value::integer(number), Value::integer(pick(i + a, 5, kExecutors.size())),
                                Value::text(dateOf(first, received + 1 + a)), Value::integer(done ? 1 : 0),
                                done ? Value::text(dateOf(first, received + 4 + a)) : Value()});
        }
    }
    return numbers;
}

} // namespace

// The reference lists go in before the documents that point at them, and the incoming register
// before the outgoing one. Changing this order leaves keys pointing at rows that do not exist yet.
void insertDemoData(Connection& connection) {
    insertNames(connection, "nosit", "name", kMedia);
    insertNames(connection, "type_doc", "name", kDocumentTypes);
    insertNames(connection, "source", "name", kSenders);
    insertNames(connection, "place", "name", kPlaces);
    insertNames(connection, "makers", "FIO", kExecutors);
    insertNames(connection, "access_mark", "name", kAccessMarks);
    // Each entry must hold three strings, read by index; the year is not part of the entry but
    // taken from today, so the cases belong to the current year.
    for (const std::vector<std::string>& entry : kCases)
        connection.execute("INSERT INTO nomenclature (case_index, title, retention, case_year) VALUES (?, ?, ?, ?)",
                           {Value::text(entry[0]), Value::text(entry[1]), Value::text(entry[2]),
                            Value::integer(DateTime::today().year)});
    writeNumberingRule(connection, "vhod", {"Вх-{ГГГГ}/{N:4}", true}, DateTime::today().year);
    writeNumberingRule(connection, "vihod", {"{N}-исх", false}, DateTime::today().year);
    insertDocuments(connection, true, 48);
    insertDocuments(connection, false, 36);
}

} // namespace docreg
