// The search's hits as report rows.
#include "reports/SearchReport.h"

namespace docreg {

// Runs a text search and lays its hits out as a report table held in memory. Hits keep the order
// the search gives them, and each becomes one row.
const char* searchRegisterName(bool incoming) {
    return incoming ? "Входящие" : "Исходящие";
}

ReportTable searchReport(Connection& connection, std::string_view query, SearchOrder order, size_t limit,
                         const DateFormat& dates) {
    std::vector<SearchHit> hits = searchDocuments(connection, parseSearchQuery(query), order, limit);
    ReportTable table{
        "Поиск по тексту",
        "Поиск по тексту: " + std::string(query),
        {{"Реестр"}, {"Номер", ReportCellKind::Integer}, {"Дата", ReportCellKind::Date}, {"Отправитель"}, {"Тема"}},
        {},
        dates};
    // The cells must follow the order of the columns above, as kinds are matched by position. A
    // hit without a date gets NULL there.
    for (const SearchHit& hit : hits)
        table.rows.push_back({Value::text(searchRegisterName(hit.incoming)), Value::integer(hit.number),
                              hit.date ? Value::text(hit.date->toIsoString()) : Value(), Value::text(hit.sender),
                              Value::text(hit.subject)});
    return table;
}

} // namespace docreg
