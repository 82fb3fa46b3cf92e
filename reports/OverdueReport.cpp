// The overdue report's query: one statement over both registers, the days counted from its dates.
#include "reports/OverdueReport.h"

#include "workflow/RegisterSide.h"

namespace docreg {
namespace {

enum OverdueColumn { Side, Number, ControlDate, Subject, Sender, Executors };

constexpr int kIncoming = 1;
constexpr int kOutgoing = 2;

/// The names of the executors with open assignments on document `d`, joined by ", " in the order given.
std::string openExecutors(SqlDialect dialect, std::string_view assignments, std::string_view documentColumn) {
    std::string open = std::string(" FROM ") + std::string(assignments) +
                       " a JOIN makers m ON m.number = a.id_makers WHERE a." + std::string(documentColumn) +
                       " = d.number AND a.IsDo IS NOT TRUE";
    if (dialect == SqlDialect::Postgres)
        return "(SELECT string_agg(m.FIO, ', ' ORDER BY a.number)" + open + ")";
    // SQLite's group_concat takes the rows in the order the inner query gives them.
    return "(SELECT group_concat(FIO, ', ') FROM (SELECT m.FIO" + open + " ORDER BY a.number))";
}

std::string overdueDocuments(SqlDialect dialect, int side, const char* table, const RegisterSide& registerSide) {
    return "SELECT " + std::to_string(side) + ", d.number, d.date_control, d.tema, s.name, " +
           openExecutors(dialect, registerSide.assignmentTable(), registerSide.documentKeyColumn()) + " FROM " + table +
           " d LEFT JOIN source s ON s.number = d.id_source WHERE d.IsDo IS NOT TRUE AND d.date_control < ?";
}

} // namespace

Report overdueReport(Connection& connection, const DateTime& today, const DateFormat& dates) {
    SqlDialect dialect = connection.dialect();
    std::string sql = overdueDocuments(dialect, kIncoming, "vhod", RegisterSide::incoming()) + " UNION ALL " +
                      overdueDocuments(dialect, kOutgoing, "vihod", RegisterSide::outgoing()) + " ORDER BY 3, 1, 2";
    Value day = Value::text(today.toIsoDate());
    int64_t todayNumber = today.dayNumber();
    auto rows = queryRows(connection.query(sql, {day, day}), [todayNumber](ResultSet& result, std::vector<Value>& row) {
        Value control = dateCell(result, ControlDate);
        Value days;
        if (auto date = control.isText() ? DateTime::parse(control.asText()) : std::nullopt)
            days = Value::integer(todayNumber - date->dayNumber());
        row = {Value::text(result.integerAt(Side) == kIncoming ? "Входящие" : "Исходящие"),
               integerCell(result, Number),
               std::move(control),
               textCell(result, Subject),
               textCell(result, Sender),
               textCell(result, Executors),
               std::move(days)};
    });
    return Report{"Просроченные документы",
                  "Просроченные документы на " + dates.text(today),
                  {},
                  {{"Реестр", ReportCellKind::Text},
                   {"Номер", ReportCellKind::Integer},
                   {"Дата контроля", ReportCellKind::Date},
                   {"Тема", ReportCellKind::Text},
                   {"Отправитель", ReportCellKind::Text},
                   {"Исполнители", ReportCellKind::Text},
                   {"Просрочено, дн.", ReportCellKind::Integer}},
                  std::move(rows),
                  dates};
}

} // namespace docreg
