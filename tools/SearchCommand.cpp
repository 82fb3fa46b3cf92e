// The search command: the query parsed and searched as the search window does, the hits as a report.
#include "tools/SearchCommand.h"

#include "reports/SearchReport.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"
#include "tools/ReportOutput.h"
#include "tools/SessionDateFormat.h"

#include <iostream>
#include <memory>

namespace docreg::tool {
namespace {

// Takes a query with its order and limit, has searchReport find the documents over a connection,
// and hands the resulting table to ReportOutput like any other report. The struct's initial values
// are the defaults for options not given: newest first and 100 documents. The database and output
// arguments are checked before the search starts.
struct SearchOptions {
    std::string query;
    DatabaseArgument database;
    bool relevance = false;
    size_t limit = 100;
    ReportOutput output;
};

} // namespace

CommandRunner addSearchCommand(CLI::App& tool) {
    auto options = std::make_shared<SearchOptions>();
    CLI::App* command = tool.add_subcommand(
        "search", "Find the documents of both registers by the words of their subject, content, sender, type, "
                  "medium, executors and links: words in any of their forms, \"an exact phrase\", a prefix*, "
                  "-word to leave out. The newest first.");
    // Bound to one string, so a second word typed without quotes does not join the query.
    command->add_option("WORDS", options->query, "What to search for, in quotes as one argument")->required();
    options->database.declare(*command, "FILE", "The SQLite database file");
    command->add_flag("--relevance", options->relevance, "The best matches first instead of the newest");
    // The check refuses 0 during parsing, so a limit given here is at least 1.
    command->add_option("--limit", options->limit, "How many documents at most (100 unless given)")
        ->check(CLI::PositiveNumber);
    options->output.declare(*command, ReportOutput::Terminal::Allowed);
    return [options] {
        options->database.requireOne("search");
        options->output.refuseDatabaseFile(options->database);
        return runOnCurrentDatabase(options->database, [&](Connection& connection) {
            // Kept in a variable of its own, so the table outlives the report made from it below.
            ReportTable hits = searchReport(connection, options->query,
                                            options->relevance ? SearchOrder::Relevance : SearchOrder::Newest,
                                            options->limit, sessionDateFormat());
            // Counts the rows written, which the limit caps: "Found 100 documents" under the
            // default limit may leave further matches unmentioned.
            int64_t rows = options->output.write(reportOf(hits), std::cout);
            // A search without hits still writes its file and reports 0; only the terminal gets
            // the "Nothing found" line.
            if (options->output.toFile())
                std::cout << "Found " << rows << " documents, written to " << options->output.file() << "\n";
            else if (rows == 0)
                std::cout << "Nothing found\n";
        });
    };
}

} // namespace docreg::tool
