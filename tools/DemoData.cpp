// Demo data: a small Russian office's year of correspondence.
#include "tools/DemoData.h"

#include "db/Connection.h"
#include "db/DateTime.h"
#include "reports/DateFormat.h"

#include <string>
#include <vector>

namespace docreg {
namespace {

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
const std::vector<std::string> kExecutors = {"Иванов Иван Петрович",       "Петрова Анна Сергеевна",
                                             "Сидоров Алексей Николаевич", "Кузнецова Мария Игоревна",
                                             "Смирнов Дмитрий Олегович",   "Волкова Елена Викторовна"};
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
const std::vector<std::string> kContents = {
    "Просим рассмотреть и дать ответ в установленный срок.",
    "Документ поступил в одном экземпляре, копия передана исполнителю.",
    "Необходимо подготовить ответ с приложением подтверждающих документов.",
    "К письму приложены расчёты и пояснительная записка.",
    "Контроль исполнения возложен на заместителя директора.",
};

void insertNames(Connection& connection, const std::string& table, const std::string& column,
                 const std::vector<std::string>& names) {
    for (const std::string& name : names)
        connection.execute("INSERT INTO " + table + " (" + column + ") VALUES (?)", {Value::text(name)});
}

/// The date `day` days after `first`.
std::string dateOf(const DateTime& first, int day) {
    return DateTime::fromDayNumber(first.dayNumber() + day).toIsoString();
}

int pick(size_t i, size_t salt, size_t count) {
    return static_cast<int>((i * 7 + salt * 13 + i / 3) % count) + 1;
}

/// Inserts one register's documents and their assignments; returns the documents' numbers.
std::vector<int64_t> insertDocuments(Connection& connection, bool incoming, int count) {
    // A document every five days, the newest ten days ago, so that a demo made today shows documents due, due
    // soon and overdue.
    const DateTime first = DateTime::fromDayNumber(DateTime::today().dayNumber() - 15 - (count - 1) * 5);
    std::vector<int64_t> numbers;
    const auto& subjects = incoming ? kIncomingSubjects : kOutgoingSubjects;
    for (int i = 0; i < count; ++i) {
        int received = 5 + i * 5;
        std::vector<Value> values = {
            Value::text(dateOf(first, received + 20)),   Value::text(dateOf(first, received)),
            Value::integer(pick(i, 1, kMedia.size())),   Value::integer(pick(i, 2, kDocumentTypes.size())),
            Value::integer(pick(i, 3, kSenders.size())), Value::integer(pick(i, 4, kPlaces.size())),
            Value::text(subjects[i % subjects.size()]),  Value::text(kContents[i % kContents.size()])};
        std::string sql = "INSERT INTO " + std::string(incoming ? "vhod" : "vihod") +
                          " (date_control, date_priem, id_type_1, id_type, id_source, id_palce, tema, descr, " +
                          (incoming ? "on_vihod" : "id_vhod") + ", IsDo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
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
        values.push_back(Value::integer(allDone || assignments == 0 ? 1 : 0));
        connection.execute(sql, values);
        int64_t number = connection.lastInsertId(incoming ? "vhod" : "vihod");
        numbers.push_back(number);
        for (int a = 0; a < assignments; ++a) {
            bool done = allDone || a + 1 < assignments;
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

void insertDemoData(Connection& connection) {
    insertNames(connection, "nosit", "name", kMedia);
    insertNames(connection, "type_doc", "name", kDocumentTypes);
    insertNames(connection, "source", "name", kSenders);
    insertNames(connection, "place", "name", kPlaces);
    insertNames(connection, "makers", "FIO", kExecutors);
    insertDocuments(connection, true, 48);
    insertDocuments(connection, false, 36);
}

} // namespace docreg
