// docreg-db, the database tool: its command line. Each command lives in a file of its own.
#include "sheets/TemporaryFiles.h"
#include "tools/BackupCommand.h"
#include "tools/CommandRun.h"
#include "tools/CopyCommand.h"
#include "tools/CreateCommand.h"
#include "tools/ExportCommand.h"
#include "tools/FilesCommand.h"
#include "tools/HistoryCommand.h"
#include "tools/ImportCommand.h"
#include "tools/JetReaderCommand.h"
#include "tools/NumberCommand.h"
#include "tools/PasswordSources.h"
#include "tools/ReportCommand.h"
#include "tools/RestoreCommand.h"
#include "tools/RightsCommand.h"
#include "tools/SearchCommand.h"
#include "tools/ToolCommand.h"
#include "tools/UpgradeCommand.h"
#include "tools/VacuumCommand.h"

#include <map>

// Builds the command line from the command modules, parses it and runs the chosen command, whose
// result becomes the exit code. Each module's function adds its subcommand to the tool and returns
// a runner; the map pairs the two, so that after parsing the runner of the parsed subcommand can
// be found. Exceptions from parsing and running end here as exit codes.
int main(int argc, char** argv) {
    using namespace docreg::tool;
    // An interrupted copy, import or report leaves no half-written file.
    docreg::installInterruptCleanup();
    warnOfPasswordsInArguments(argc, argv);
    CLI::App tool("Makes and maintains the databases of docreg, the register of incoming and outgoing documents.",
                  "docreg-db");
    tool.set_version_flag("--version", "docreg-db " DOCREG_VERSION);
    // Exactly one subcommand must be given; none at all is a parse error.
    tool.require_subcommand(1);
    std::map<CLI::App*, CommandRunner> commands;
    auto add = [&](CommandRunner (*declare)(CLI::App&)) {
        CommandRunner runner = declare(tool);
        // With an empty filter CLI11 lists the declared subcommands in the order they were added,
        // so the last is the one declare has just made. A declaring function must therefore add
        // one subcommand, no more and no fewer.
        commands.emplace(tool.get_subcommands({}).back(), std::move(runner));
    };
    add(addCreateCommand);
    add(addImportCommand);
    add(addCopyCommand);
    add(addUpgradeCommand);
    add(addVacuumCommand);
    add(addReportCommand);
    add(addExportCommand);
    add(addSearchCommand);
    add(addBackupCommand);
    add(addRestoreCommand);
    add(addHistoryCommand);
    add(addGrantCommand);
    add(addRevokeCommand);
    add(addFilesCommand);
    add(addJetReaderCommand);
    add(addNumberCommand);
    try {
        tool.parse(argc, argv);
        for (auto& [command, run] : commands)
            if (command->parsed())
                return run();
    } catch (const CLI::ParseError& e) {
        // Help and version requests also arrive as ParseError, with code 0 after exit has printed
        // them; the other codes become one usage code.
        int code = tool.exit(e);
        return code == 0 ? 0 : kUsageExitCode;
    } catch (const std::exception& e) {
        return reportFailure(failureText(e));
    }
    return kUsageExitCode;
}
