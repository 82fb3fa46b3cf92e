// The backup command: a SQLite file copied page by page beside the desks' saves, a server's registers copied from
// one snapshot into a file (as copy does); either way the new file is checked before it takes its name.
#include "tools/BackupCommand.h"

#include "db/ConnectionTableSource.h"
#include "db/DatabaseError.h"
#include "db/SqliteBackup.h"
#include "db/SqliteConnection.h"
#include "sheets/OutputFile.h"
#include "sheets/TemporaryFiles.h"
#include "store/CopyCheck.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"
#include "tools/TransferRun.h"

#include <iomanip>
#include <iostream>
#include <memory>

namespace docreg::tool {
namespace {

// Chooses between two ways of copying by what SOURCE names: a SQLite file goes through backupFile
// and printBackup, a server through openDatabase and runTransfer. A file is copied under a
// temporary name, checked there and only then committed, so a failure before the commit leaves
// nothing half-made under the final name. Both ways run inside runReporting, which turns an
// exception into a message and exit code 1.
struct BackupOptions {
    std::string source;
    std::string file;
};

/// The database file a SOURCE argument names, or nothing for a server.
std::optional<std::string> sourceFile(const std::string& source) {
    // A plain path is returned as it stands. A connection string can name a file too:
    // "Provider=SQLite;Data Source=a.db" gives a.db, while one for a server leaves `file` empty
    // and gives nothing.
    if (!isConnectionString(source))
        return source;
    TransferTarget named = TransferTarget::fromArgument(source);
    if (named.file.empty())
        return std::nullopt;
    return named.file;
}

struct FileBackup {
    std::vector<TableCount> counts;
    SqliteBackupReport report;
};

FileBackup backupFile(const std::string& source, const std::filesystem::path& file) {
    std::error_code error;
    // Refused before any copying, so no time goes into a copy that could not take its name.
    if (std::filesystem::exists(file, error))
        throw DatabaseError("'" + file.string() + "' already exists; it is left as it is.");
    // Opened as the program opens it first: a missing file, an old Jet file or no database is refused as such.
    openDatabase(fileConnectionString(source));
    OutputFile output(file);
    // SQLite names its rollback journal after the database file plus "-journal", so the temporary
    // copy can have one beside it. It is a second file, registered separately from the output
    // itself.
    std::filesystem::path journal = output.temporary();
    journal += "-journal";
    RemovedOnInterrupt journalRemoved(journal);
    FileBackup made{{}, backupSqliteFile(source, output.temporary())};
    {
        // The inner block closes this connection before the commit gives the file its final name.
        // The check reads the temporary file but is told the final name, the one the user knows.
        SqliteConnection copy(output.temporary());
        made.counts = checkCopy(copy, file.string());
    }
    // Looked at again because copying and checking take time, and another process may have created
    // the file meanwhile. Throwing here skips the commit.
    if (std::filesystem::exists(file, error))
        throw DatabaseError("'" + file.string() + "' appeared while the copy was made; it is left as it is.");
    output.commit();
    return made;
}

void printBackup(const std::string& source, const std::string& file, const FileBackup& made) {
    const std::vector<TableCount>& counts = made.counts;
    std::cout << "Backed up " << source << " into " << file << ", checked:\n";
    std::cout << "    " << std::left << std::setw(14) << "table" << std::right << std::setw(12) << "rows"
              << "\n";
    // setw holds for one field only, so it is repeated for each column, while left and right stay
    // in force until changed.
    for (const TableCount& count : counts)
        std::cout << "    " << std::left << std::setw(14) << count.table << std::right << std::setw(12) << count.target
                  << "\n";
    std::cout << "The copy is intact, and every register holds as many rows as it counts.\n";
    // The count is divided by 1000 to give milliseconds with one decimal: 1540 is printed as 1.5
    // ms.
    std::cout << "Saves at other desks waited for the copy at most " << std::fixed << std::setprecision(1)
              << static_cast<double>(made.report.longestLockHeld.count()) / 1000.0 << " ms at a time"
              << (made.report.readWhole ? " (they saved so often that the file was read whole)" : "") << ".\n";
}

} // namespace

CommandRunner addBackupCommand(CLI::App& tool) {
    // Parsing fills the options after this function has returned, so the runner shares their
    // ownership and keeps them alive.
    auto options = std::make_shared<BackupOptions>();
    CLI::App* command = tool.add_subcommand(
        "backup", "Make a consistent copy of a database while the desks work: a SQLite file is copied a little at a "
                  "time, so that no save waits long; a server's registers are copied from one moment into a SQLite "
                  "file the program opens. The copy is checked before it takes its name.");
    command
        ->add_option("SOURCE", options->source,
                     "The database: a SQLite file, or a connection string such as "
                     "\"Provider=PostgreSQL;Server=db.office.lan;Database=docreg;User ID=clerk\"")
        ->required();
    command->add_option("FILE", options->file, "The new SQLite file the copy goes into")->required();
    return [options] {
        std::optional<std::string> file = sourceFile(options->source);
        if (!file) {
            std::string connectionString = options->source;
            // The connection string is passed along so that its password can be hidden in a
            // failure message.
            return runReporting(
                [&] {
                    auto connection = openDatabase(connectionString);
                    ConnectionTableSource source(*connection);
                    return runTransfer(source, describeServerDatabase(connectionString), {options->file, {}});
                },
                connectionString);
        }
        return runReporting(
            [&] {
                // backupFile runs as an argument, so nothing is printed until the copy has been
                // checked and committed.
                printBackup(*file, options->file, backupFile(*file, options->file));
                return 0;
            },
            {}, "Nothing was backed up: ");
    };
}

} // namespace docreg::tool
