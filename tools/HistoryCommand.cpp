// The history command: a document's history newest first, or the changes of a period and user oldest first, on the
// terminal or into a CSV or XLSX file.
#include "tools/HistoryCommand.h"

#include "db/Text.h"
#include "reports/HistoryReport.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"
#include "tools/ReportOutput.h"
#include "tools/SessionDateFormat.h"

#include <iostream>
#include <memory>

namespace docreg::tool {
namespace {

// Shows either one document's history or the changes of a period, on the terminal or into a file.
// Whether N parses as an integer decides between the two reports, and N may turn out to be the
// database file instead. That is settled first, because the checks that follow look at the
// database argument. All the checks come before the database is opened, and both reports leave
// through the same ReportOutput.
struct HistoryOptions {
    std::string document;
    std::string registerName = "incoming";
    std::string from;
    std::string to;
    std::string user;
    DatabaseArgument database;
    ReportOutput output;
};

// Keeps an option that was not given apart from one that is wrong: empty text means no limit on
// that side, and anything else goes to isoDateArgument.
std::optional<std::string> isoDateOption(const std::string& name, const std::string& text) {
    if (text.empty())
        return std::nullopt;
    return isoDateArgument(name, text);
}

} // namespace

CommandRunner addHistoryCommand(CLI::App& tool) {
    auto options = std::make_shared<HistoryOptions>();
    CLI::App* command = tool.add_subcommand(
        "history",
        "Show the history of changes the database keeps: with N, the changes of document N of the "
        "register, its assignments' and files', and the renames of the reference entries it uses, newest first; "
        "without it, every change within --from and --to, of --user, oldest first.");
    // Bound as text, not as a number, so that the parser accepts a file name in this place and the
    // runner can sort it out.
    command->add_option("N", options->document, "The document's registration number");
    options->database.declare(*command, "FILE", "The SQLite database file");
    command->add_option("--register", options->registerName, "The register of document N: incoming or outgoing")
        ->check(CLI::IsMember({"incoming", "outgoing"}))
        ->default_val("incoming");
    command->add_option("--from", options->from, "The period's first day")->type_name("DATE");
    command->add_option("--to", options->to, "The period's last day")->type_name("DATE");
    command->add_option("--user", options->user, "Only the changes of this user");
    options->output.declare(*command, ReportOutput::Terminal::Allowed);
    return [options] {
        // Without N the database is the first word: "history --from 01.12.2026 docs.mdb".
        std::optional<int64_t> document = parseInteger(options->document);
        // The parser fills N before FILE, so "history docs.db" puts the file name into N. It is
        // moved only while FILE is empty: in "history abc docs.db" the file is already known and
        // abc is reported as a bad number.
        if (!options->document.empty() && !document && options->database.file().empty()) {
            options->database.setFile(options->document);
            options->document.clear();
        } else if (!options->document.empty() && !document) {
            throw UsageError("N: '" + options->document + "' is not a document number");
        }
        options->database.requireOne("history");
        // Must follow the move above, or a database given as the first word would not be compared
        // with the output file.
        options->output.refuseDatabaseFile(options->database);
        HistoryPeriod period{isoDateOption("--from", options->from), isoDateOption("--to", options->to),
                             options->user.empty() ? std::nullopt : std::optional(options->user)};
        if (document && (period.from || period.to || period.user))
            throw UsageError("--from, --to and --user choose a period's changes; a document's history is whole");
        // ISO dates have fixed widths with the year first, so comparing them as text orders them
        // by time: "2026-03-09" comes before "2026-12-01". Equal dates pass and give a period of
        // one day.
        if (period.from && period.to && *period.to < *period.from)
            throw UsageError("the period ends before it begins");
        DateFormat dates = sessionDateFormat();
        return runOnCurrentDatabase(options->database, [&](Connection& connection) {
            // Used only for a document's history; the period report is not given a register.
            std::string table = options->registerName == "incoming" ? "vhod" : "vihod";
            Report report = document ? documentHistoryReport(connection, table, *document, dates)
                                     : periodHistoryReport(connection, period, dates);
            int64_t rows = options->output.write(std::move(report), std::cout);
            // On the terminal the report stands alone, without a line about a file.
            if (options->output.toFile())
                std::cout << "Wrote " << rows << " rows to " << options->output.file() << "\n";
        });
    };
}

} // namespace docreg::tool
