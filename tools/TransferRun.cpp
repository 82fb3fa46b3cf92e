// The target of a transfer made or filled all or nothing, and the report printed at the end.
#include "tools/TransferRun.h"

#include "db/ConnectionString.h"
#include "db/DatabaseError.h"
#include "db/SqliteConnection.h"
#include "db/Text.h"
#include "sheets/OutputFile.h"
#include "sheets/TemporaryFiles.h"
#include "store/DocumentTransfer.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"
#include "tools/ProgressDisplay.h"

#include <filesystem>
#include <iomanip>
#include <iostream>

namespace docreg::tool {
namespace {

// Carries the tables of a source into a target by one of two routes, which runTransfer picks by
// whether target.file is empty. A file is built under a temporary name and put in place at the
// end; a server database is filled inside changeAllOrNothing. Both go through
// transferWithProgress, which closes the progress line on success and on failure, so that whatever
// is printed next starts on its own line. The table of counts is printed only after a transfer
// that succeeded.
TransferResult transferWithProgress(TableSource& source, Connection& target) {
    ProgressDisplay display(std::cerr, ProgressDisplay::standardErrorIsTerminal());
    try {
        TransferResult result =
            transferDocuments(source, target, [&](const TransferProgress& progress) { display.show(progress); });
        display.finish();
        return result;
    } catch (...) {
        display.finish();
        throw;
    }
}

TransferResult transferToFile(TableSource& source, const std::filesystem::path& file) {
    std::error_code error;
    // Checked before any work, so a name already taken ends the run at once.
    if (std::filesystem::exists(file, error))
        throw DatabaseError("'" + file.string() + "' already exists; it is left as it is.");
    OutputFile output(file);
    std::filesystem::path journal = output.temporary();
    // SQLite keeps its rollback journal beside the database under this suffix. += extends the file
    // name itself, where /= would add a path component.
    journal += "-journal";
    // Registered before the database is created, so that an interrupt in the middle of a write
    // does not leave the journal behind.
    RemovedOnInterrupt journalRemoved(journal);
    TransferResult result;
    {
        // The inner block destroys the connection before commit(), so the database is closed by
        // the time its file is put in place; the result is declared outside to survive the block.
        auto connection = SqliteConnection::createFile(output.temporary());
        result = transferWithProgress(source, *connection);
    }
    // Looked at again because the transfer may take long: a file created under that name meanwhile
    // is left alone, and the copy is not committed.
    if (std::filesystem::exists(file, error))
        throw DatabaseError("'" + file.string() + "' appeared while the copy was made; it is left as it is.");
    output.commit();
    return result;
}

TransferResult transferToServer(TableSource& source, const std::string& connectionString) {
    auto connection = openDatabase(connectionString);
    TransferResult result;
    // The result goes out through the captured variable; the callback itself returns nothing.
    changeAllOrNothing([&] { result = transferWithProgress(source, *connection); });
    warnOfTextSearchLocale(*connection);
    return result;
}

void printReport(const TransferResult& result, const std::string& sourceName, const TransferTarget& target) {
    std::cout << "Copied " << sourceName << " into " << target.describe() << ":\n";
    std::cout << "    " << std::left << std::setw(14) << "table" << std::right << std::setw(12) << "source"
              << std::setw(12) << "copy"
              << "\n";
    for (const TableCount& count : result.counts)
        std::cout << "    " << std::left << std::setw(14) << count.table << std::right << std::setw(12) << count.source
                  << std::setw(12) << count.target << "\n";
    // Nothing is compared here: the sentence rests on transferDocuments having returned without an
    // exception.
    std::cout << "Every table holds as many rows as in the source.\n";
    if (!result.startedFresh.empty())
        std::cout << "The change log of the copy starts afresh.\n";
    // Tests whether a number is present, not whether it is above zero: a present 0 still prints "0
    // in all".
    if (result.files)
        std::cout << "The documents' files came along, " << *result.files << " in all, every checksum checked.\n";
    if (!result.leftBehind.empty()) {
        std::cout << "Not part of the program, so left behind:";
        for (size_t i = 0; i < result.leftBehind.size(); ++i)
            std::cout << (i ? ", " : " ") << result.leftBehind[i];
        std::cout << "\n";
    }
}

} // namespace

// An '=' anywhere decides it, so a file name that contains one is read as a connection string.
bool isConnectionString(const std::string& argument) {
    return argument.find('=') != std::string::npos;
}

// The result is either a file or a connection string, and describe() and runTransfer look only at
// whether the file is empty. "Data Source=reg.db" gives the file reg.db, while a string with the
// provider PostgreSQL is kept whole. The provider is tested first, so a server string is not taken
// for a file because it has a Data Source too.
TransferTarget TransferTarget::fromArgument(const std::string& argument) {
    if (!isConnectionString(argument))
        return {argument, {}};
    auto settings = ConnectionString::parse(argument);
    std::string provider = settings.value("Provider").value_or("");
    if (equalsIgnoreCase(provider, "PostgreSQL"))
        return {{}, argument};
    std::string file = settings.firstValue({"Data Source"});
    if (file.empty())
        throw DatabaseError("The connection string names neither a database server (\"Provider=PostgreSQL\") nor a "
                            "database file (\"Data Source\").");
    return {file, {}};
}

std::string TransferTarget::describe() const {
    return file.empty() ? describeServerDatabase(connectionString) : file;
}

int runTransfer(TableSource& source, const std::string& sourceName, const TransferTarget& target) {
    TransferResult result;
    int failed = runReporting(
        [&] {
            // Stored through the capture because the callback's return value is the exit code.
            result = target.file.empty() ? transferToServer(source, target.connectionString)
                                         : transferToFile(source, target.file);
            return 0;
        },
        target.connectionString, "Nothing was copied: ");
    if (failed)
        return failed;
    // Printed outside the callback, so trouble while printing is not reported under "Nothing was
    // copied".
    printReport(result, sourceName, target);
    return 0;
}

} // namespace docreg::tool
