// The restore command: a backup file checked first, then its registers carried as copy carries them.
#include "tools/RestoreCommand.h"

#include "db/ConnectionTableSource.h"
#include "store/CopyCheck.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"
#include "tools/TransferRun.h"

#include <memory>

namespace docreg::tool {
namespace {

// Opens the backup, has checkCopy examine it, and then feeds it to runTransfer as the table source
// for the target. The target is worked out before runReporting is called, because its connection
// string is one of the arguments passed there.
struct RestoreOptions {
    std::string file;
    std::string target;
};

} // namespace

CommandRunner addRestoreCommand(CLI::App& tool) {
    auto options = std::make_shared<RestoreOptions>();
    CLI::App* command = tool.add_subcommand(
        "restore", "Bring back a backup made by docreg-db backup, all or nothing: into a new SQLite file or an "
                   "empty database on a server. The backup is checked first.");
    command->add_option("FILE", options->file, "The backup, a SQLite file")->required();
    command
        ->add_option("TARGET", options->target,
                     "Where it goes: a new SQLite file, or a connection string naming an empty database on a server")
        ->required();
    return [options] {
        TransferTarget target = TransferTarget::fromArgument(options->target);
        return runReporting(
            [&] {
                auto connection = openDatabase(fileConnectionString(options->file));
                // Has to stay ahead of runTransfer: an exception here ends the run before the
                // target is touched.
                checkCopy(*connection, options->file);
                // Built on the open connection, so it is declared after it and destroyed before
                // it.
                ConnectionTableSource source(*connection);
                return runTransfer(source, options->file, target);
            },
            target.connectionString, "Nothing was restored: ");
    };
}

} // namespace docreg::tool
