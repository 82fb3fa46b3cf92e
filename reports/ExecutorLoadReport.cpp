// The load report's query: both assignment tables summed per executor in one statement.
#include "reports/ExecutorLoadReport.h"

#include "db/DatabaseError.h"
#include "store/Schema.h"
#include "workflow/RegisterSide.h"

namespace docreg {
namespace {

/// One row per assignment of one side with 1/0 for each count it adds to.
std::string assignmentCounts(const char* documents, const RegisterSide& side) {
    // Each side takes three parameters in this order: today, the first day of the period, the day
    // after its last. IS NOT TRUE counts an empty flag as not done. The left join keeps an
    // assignment whose document is not found: it can be open but not overdue, as comparing an
    // empty date_control is not true.
    return "SELECT a.id_makers AS maker, CASE WHEN a.IsDo IS NOT TRUE THEN 1 ELSE 0 END AS open_flag, "
           "CASE WHEN a.IsDo IS NOT TRUE AND d.IsDo IS NOT TRUE AND d.date_control < ? THEN 1 ELSE 0 END "
           "AS overdue_flag, "
           "CASE WHEN a.IsDo IS TRUE AND a.date_done >= ? AND a.date_done < ? THEN 1 ELSE 0 END AS done_flag FROM " +
           std::string(side.assignmentTable()) + " a LEFT JOIN " + documents + " d ON d.number = a." +
           std::string(side.documentKeyColumn());
}

/// Counts of each executor, then the sums of all as "Итого".
class LoadRows final : public ReportRows {
public:
    LoadRows(std::unique_ptr<ResultSet> result, size_t counts) : result_(std::move(result)), totals_(counts, 0) {}

    // Passes the rows on one at a time and sums them on the way, so the totals can only come last.
    // With no executors the first row is already "Итого", with zeros. The flag is tested first so
    // that a finished result is not asked again.
    bool next(std::vector<Value>& row) override {
        if (totalsGiven_)
            return false;
        row.clear();
        if (!result_->next()) {
            totalsGiven_ = true;
            row.push_back(Value::text("Итого"));
            for (int64_t total : totals_)
                row.push_back(Value::integer(total));
            return true;
        }
        row.push_back(textCell(*result_, 0));
        for (size_t i = 0; i < totals_.size(); ++i) {
            // Column 0 is the name, so count `i` stands in column i + 1.
            int64_t count = result_->integerAt(static_cast<int>(i) + 1);
            totals_[i] += count;
            row.push_back(Value::integer(count));
        }
        return true;
    }

private:
    std::unique_ptr<ResultSet> result_;
    std::vector<int64_t> totals_;
    bool totalsGiven_ = false;
};

} // namespace

ReportPeriod ReportPeriod::monthOf(const DateTime& day) {
    DateTime first{day.year, day.month, 1};
    // The last day is found as the day before the next month begins, which needs no table of month
    // lengths: for February 2024, 1 March less one day is 29 February.
    DateTime nextMonth = day.month == 12 ? DateTime{day.year + 1, 1, 1} : DateTime{day.year, day.month + 1, 1};
    return {first, DateTime::fromDayNumber(nextMonth.dayNumber() - 1)};
}

Report executorLoadReport(Connection& connection, const DateTime& today, const ReportPeriod& period,
                          const DateFormat& dates) {
    // Times of day are left out, so a period of a single day is accepted.
    if (period.to.date() < period.from.date())
        throw DatabaseError("Период задан неверно: " + dates.text(period.from) + " позже, чем " +
                            dates.text(period.to) + ".");
    // Starting from makers gives an executor without assignments a row of zeros. UNION ALL
    // matters: a plain UNION would merge equal flag rows and count two open assignments of one
    // executor as one. The number settles the order of equal names.
    std::string sql = "SELECT m.FIO, coalesce(t.open_count, 0), coalesce(t.overdue_count, 0), "
                      "coalesce(t.done_count, 0) FROM makers m LEFT JOIN (SELECT maker, sum(open_flag) AS open_count, "
                      "sum(overdue_flag) AS overdue_count, sum(done_flag) AS done_count FROM (" +
                      assignmentCounts("vhod", RegisterSide::incoming()) + " UNION ALL " +
                      assignmentCounts("vihod", RegisterSide::outgoing()) +
                      ") a GROUP BY maker) t ON t.maker = m.number ORDER BY m.FIO, m.number";

    // The end is exclusive and one day later, so work done at 14:00 on the period's last day still
    // counts.
    std::vector<Value> sideParameters = {Value::text(today.toIsoDate()), Value::text(period.from.toIsoDate()),
                                         Value::text(DateTime::fromDayNumber(period.to.dayNumber() + 1).toIsoDate())};
    // The same three values again for the outgoing half of the union, six in all.
    std::vector<Value> parameters = sideParameters;
    parameters.insert(parameters.end(), sideParameters.begin(), sideParameters.end());

    Report report;
    report.name = "Нагрузка исполнителей";
    report.dates = dates;
    report.title = "Нагрузка исполнителей на " + dates.text(today) + ", выполнено с " + dates.text(period.from) +
                   " по " + dates.text(period.to);
    report.columns = {{reportCaption("makers", "FIO"), ReportCellKind::Text},
                      {"Открытые поручения", ReportCellKind::Integer},
                      {"Из них по просроченным документам", ReportCellKind::Integer},
                      {"Выполнено за период", ReportCellKind::Integer}};
    // The columns must be filled in before this line: their number less the name tells LoadRows
    // how many counts to read and sum, and must match the query.
    report.rows = std::make_unique<LoadRows>(connection.query(sql, parameters), report.columns.size() - 1);
    return report;
}

} // namespace docreg
