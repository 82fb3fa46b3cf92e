// The duplicate check's one query.
#include "store/DuplicateCheck.h"

#include "db/DateTime.h"

#include <stdexcept>

namespace docreg {

std::optional<PossibleDuplicate> findPossibleDuplicate(Connection& connection, const IncomingDocument& document) {
    if (!document.sender)
        return std::nullopt;
    bool byNumber = !document.senderNumber.empty();
    std::optional<DateTime> date =
        DateTime::parse(document.date.empty() ? DateTime::today().toIsoDate() : document.date);
    if (!byNumber && !date)
        return std::nullopt;
    DateTime day = date.value_or(DateTime::today()).date();
    std::string from = DateTime::fromDayNumber(day.dayNumber() - kDuplicateDays).toIsoDate();
    // The day after the last one counts up to its midnight, whatever time a date carries.
    std::string to = DateTime::fromDayNumber(day.dayNumber() + kDuplicateDays + 1).toIsoDate();
    // Each kind of match has its own statement of equalities alone, so that the server plans it over its index
    // whatever it knows of the rows.
    const std::string select = "SELECT number, reg_index, date_priem FROM vhod WHERE id_source = ? AND ";
    Value sender = Value::integer(*document.sender);
    std::unique_ptr<ResultSet> rows;
    if (!byNumber)
        rows = connection.query(select + "tema = ? AND date_priem >= ? AND date_priem < ? ORDER BY number DESC",
                                {sender, Value::text(document.subject), Value::text(from), Value::text(to)});
    else if (document.senderDate.empty())
        rows = connection.query(select + "sender_number = ? AND sender_date IS NULL ORDER BY number DESC",
                                {sender, Value::text(document.senderNumber)});
    else
        rows = connection.query(select + "sender_number = ? AND sender_date = ? ORDER BY number DESC",
                                {sender, Value::text(document.senderNumber), Value::text(document.senderDate)});
    if (!rows->next())
        return std::nullopt;
    return PossibleDuplicate{rows->integerAt(0), rows->isNull(1) ? "" : std::string(rows->textAt(1)),
                             rows->isNull(2) ? "" : normalizedDate(rows->textAt(2)), byNumber};
}

void requireIndexFree(Connection& connection, const std::string& table, std::optional<int64_t> number,
                      const std::string& index) {
    auto rows = connection.query("SELECT number FROM " + table + " WHERE reg_index = ? AND number <> ?",
                                 {Value::text(index), Value::integer(number.value_or(0))});
    if (rows->next())
        throw std::invalid_argument("Индекс «" + index + "» уже дан документу № " + std::to_string(rows->integerAt(0)) +
                                    ": у каждого документа он свой.");
}

} // namespace docreg
