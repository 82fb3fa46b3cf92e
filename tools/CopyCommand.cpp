// The copy command: SQLite to PostgreSQL and back, or between two databases of one engine.
#include "tools/CopyCommand.h"

#include "db/ConnectionTableSource.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"
#include "tools/TransferRun.h"

#include <memory>

namespace docreg::tool {
namespace {

// Registers the copy command and, once the arguments are parsed, opens the source and hands it
// with the target to runTransfer. A file and a connection string take the same path, since a file
// name is first made into a connection string. The connection is declared before the table source
// that reads through it, so it outlives both the source and the transfer.
struct CopyOptions {
    std::string source;
    std::string target;
};

} // namespace

CommandRunner addCopyCommand(CLI::App& tool) {
    // Shared with the returned runner, because parsing fills these fields after this function has
    // ended.
    auto options = std::make_shared<CopyOptions>();
    CLI::App* command = tool.add_subcommand(
        "copy", "Copy the registers of a database into a new SQLite file or an empty database on a server: every "
                "table and row with its numbers, the counters continuing as in the source, all or nothing. While a "
                "SQLite file is read, the other desks' saves wait.");
    command
        ->add_option("SOURCE", options->source,
                     "The database to copy: a SQLite file, or a connection string such as "
                     "\"Provider=PostgreSQL;Server=db.office.lan;Database=docreg;User ID=clerk\"")
        ->required();
    command
        ->add_option("TARGET", options->target,
                     "Where the copy goes: a new SQLite file, or a connection string naming an empty database on a "
                     "server (a file whose name holds '=' is given as \"Provider=SQLite;Data Source=FILE\")")
        ->required();
    return [options] {
        // Worked out before the source is opened, so a target that cannot be parsed stops the
        // command with no connection made.
        TransferTarget target = TransferTarget::fromArgument(options->target);
        bool sourceOnServer = isConnectionString(options->source);
        std::string connectionString = sourceOnServer ? options->source : fileConnectionString(options->source);
        return runReporting(
            [&] {
                auto connection = openDatabase(connectionString);
                ConnectionTableSource source(*connection);
                // A connection string may hold a password, so a description of it is passed on
                // instead of its text.
                return runTransfer(source, sourceOnServer ? describeServerDatabase(options->source) : options->source,
                                   target);
            },
            connectionString);
    };
}

} // namespace docreg::tool
