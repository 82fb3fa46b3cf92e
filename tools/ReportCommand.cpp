// The report command: the overdue and load reports, with the period of the load report.
#include "tools/ReportCommand.h"

#include "reports/ExecutorLoadReport.h"
#include "reports/OverdueReport.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"
#include "tools/ReportOutput.h"
#include "tools/SessionDateFormat.h"
#include "workflow/Clock.h"

#include <iostream>
#include <memory>

namespace docreg::tool {
namespace {

// Turns a report kind, an optional period and an output choice into one report read from the
// database and passed to ReportOutput. The lambda that addReportCommand returns runs after parsing
// and goes through the argument checks and dates first, so a misused option ends in a UsageError
// before runOnCurrentDatabase is called. Only the load report uses the period.
struct ReportOptions {
    std::string kind;
    std::string from;
    std::string to;
    DatabaseArgument database;
    ReportOutput output;
};

// Each end is replaced by itself, the other staying at the current month's. On 15.03.2024, --to
// 10.02.2024 alone would give 01.03.2024 to 10.02.2024 and is refused.
ReportPeriod periodOf(const ReportOptions& options, const DateTime& today, const DateFormat& dates) {
    ReportPeriod period = ReportPeriod::monthOf(today);
    if (!options.from.empty())
        period.from = dateArgument("--from", options.from);
    if (!options.to.empty())
        period.to = dateArgument("--to", options.to);
    // Equal ends pass, as a period of one day.
    if (period.to < period.from)
        throw UsageError("the period ends (" + dates.text(period.to) + ") before it begins (" +
                         dates.text(period.from) + ")");
    return period;
}

} // namespace

CommandRunner addReportCommand(CLI::App& tool) {
    auto options = std::make_shared<ReportOptions>();
    CLI::App* command = tool.add_subcommand(
        "report", "Show a report: 'overdue', the documents of both registers not done by their control date; "
                  "'load', each executor's open assignments, those on overdue documents, and those done in a "
                  "period (this month unless --from and --to say otherwise).");
    command->add_option("REPORT", options->kind, "overdue or load")
        ->required()
        ->check(CLI::IsMember({"overdue", "load"}));
    options->database.declare(*command, "FILE", "The SQLite database file");
    command->add_option("--from", options->from, "The load report's first day (default: the month's first)")
        ->type_name("DATE");
    command->add_option("--to", options->to, "The load report's last day (default: the month's last)")
        ->type_name("DATE");
    options->output.declare(*command, ReportOutput::Terminal::Allowed);
    return [options] {
        options->database.requireOne("report");
        options->output.refuseDatabaseFile(options->database);
        bool load = options->kind == "load";
        // The parser accepts the two dates with either kind, so the combination is refused here
        // rather than the dates being silently ignored.
        if (!load && (!options->from.empty() || !options->to.empty()))
            throw UsageError("--from and --to belong to the load report");
        // One value serves both the default period and the report, so the two cannot disagree
        // about the day.
        DateTime today = systemClock().today();
        DateFormat dates = sessionDateFormat();
        // For the overdue report this stays a default value that is not passed on.
        ReportPeriod period = load ? periodOf(*options, today, dates) : ReportPeriod{};
        return runOnCurrentDatabase(options->database, [&](Connection& connection) {
            Report report =
                load ? executorLoadReport(connection, today, period, dates) : overdueReport(connection, today, dates);
            // Written inside the callback, while the connection the report was made from is still
            // at hand; write takes the report by value, hence the move.
            int64_t rows = options->output.write(std::move(report), std::cout);
            // The row count is announced for a file only, so on the terminal nothing is added
            // after the table.
            if (options->output.toFile())
                std::cout << "Wrote " << rows << " rows to " << options->output.file() << "\n";
        });
    };
}

} // namespace docreg::tool
