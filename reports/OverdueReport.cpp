// The overdue report's query: one statement over both registers, the days counted from its dates.
#include "reports/OverdueReport.h"

#include "store/Schema.h"
#include "workflow/RegisterSide.h"

namespace docreg {
namespace {

enum OverdueColumn { Side, Number, ControlDate, Subject, Sender, Executors, RegIndex };

constexpr int kIncoming = 1;
constexpr int kOutgoing = 2;

/// The names of the executors with open assignments on document `d`, joined by ", " in the order given; each
/// engine's expression of it from the rows `open` selects.
using ExecutorList = std::string (*)(const std::string& open);

std::string postgresExecutors(const std::string& open) {
    return "(SELECT string_agg(m.FIO, ', ' ORDER BY a.number)" + open + ")";
}

std::string sqliteExecutors(const std::string& open) {
    // SQLite's group_concat takes the rows in the order the inner query gives them.
    return "(SELECT group_concat(FIO, ', ') FROM (SELECT m.FIO" + open + " ORDER BY a.number))";
}

std::string overdueDocuments(ExecutorList executors, int side, const char* table, const RegisterSide& registerSide) {
    std::string open = std::string(" FROM ") + std::string(registerSide.assignmentTable()) +
                       " a JOIN makers m ON m.number = a.id_makers WHERE a." +
                       std::string(registerSide.documentKeyColumn()) + " = d.number AND a.IsDo IS NOT TRUE";
    return "SELECT " + std::to_string(side) + ", d.number, d.date_control, d.tema, s.name, " + executors(open) +
           ", d.reg_index FROM " + table +
           " d LEFT JOIN source s ON s.number = d.id_source WHERE d.IsDo IS NOT TRUE AND "
           "d.date_control < ?";
}

std::string overdueStatement(ExecutorList executors) {
    return overdueDocuments(executors, kIncoming, "vhod", RegisterSide::incoming()) + " UNION ALL " +
           overdueDocuments(executors, kOutgoing, "vihod", RegisterSide::outgoing()) + " ORDER BY 3, 1, 2";
}

/// The report's statement in the engine's dialect, each made once.
const std::string& overdueStatementOf(SqlDialect dialect) {
    static const std::string sqlite = overdueStatement(sqliteExecutors);
    static const std::string postgres = overdueStatement(postgresExecutors);
    return dialect == SqlDialect::Sqlite ? sqlite : postgres;
}

/// Both registers title their columns alike.
std::string documentCaption(std::string_view field) {
    return reportCaption("vhod", field);
}

} // namespace

Report overdueReport(Connection& connection, const DateTime& today, const DateFormat& dates) {
    const std::string& sql = overdueStatementOf(connection.dialect());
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
               std::move(days),
               textCell(result, RegIndex)};
    });
    return Report{"Просроченные документы",
                  "Просроченные документы на " + dates.text(today),
                  {{"Реестр", ReportCellKind::Text},
                   {documentCaption("number"), ReportCellKind::Integer},
                   {documentCaption("date_control"), ReportCellKind::Date},
                   {documentCaption("tema"), ReportCellKind::Text},
                   {documentCaption("Source"), ReportCellKind::Text},
                   {"Исполнители", ReportCellKind::Text},
                   {"Просрочено, дн.", ReportCellKind::Integer},
                   // The window shows the columns it always had; its files carry the index too.
                   {documentCaption("reg_index"), ReportCellKind::Text, false}},
                  std::move(rows),
                  dates};
}

} // namespace docreg
