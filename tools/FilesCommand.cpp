// The files command: a document's files listed, or written out with their checksums checked.
#include "tools/FilesCommand.h"

#include "store/DocumentFiles.h"
#include "store/FileExport.h"
#include "store/FileNames.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>

namespace docreg::tool {
namespace {

// Looks up the files stored for one document and either prints them as a table or writes them into
// a folder. The register word and the number form the DocumentRef that DocumentFiles::list takes,
// and the resulting list serves both modes. An empty extractTo is what selects the printed table.
// The extraction goes through the same DocumentFiles object, one file at a time.
struct FilesOptions {
    std::string side;
    int64_t number = 0;
    DatabaseArgument database;
    std::string extractTo;
};

// The header and the rows repeat the same widths and must be changed together. A width applies
// only to the next value, so it is set each time, while left and right last until switched. Widths
// are minimums: a longer value pushes the rest along and is not cut.
void list(const std::vector<StoredFile>& files) {
    std::cout << std::left << std::setw(8) << "id" << std::right << std::setw(12) << "bytes" << std::setw(7) << "pages"
              << "  " << std::left << std::setw(21) << "added" << std::setw(14) << "by"
              << "name\n";
    // An unknown page count prints as blank, which keeps it apart from a count of 0.
    for (const StoredFile& file : files)
        std::cout << std::left << std::setw(8) << file.id << std::right << std::setw(12) << file.size << std::setw(7)
                  << (file.pages ? std::to_string(*file.pages) : "") << "  " << std::left << std::setw(21)
                  << file.addedAt << std::setw(14) << file.addedBy << file.name << "\n";
}

} // namespace

CommandRunner addFilesCommand(CLI::App& tool) {
    auto options = std::make_shared<FilesOptions>();
    CLI::App* command = tool.add_subcommand(
        "files", "List the files of a document (name, size, pages, when and by whom added), or with --extract write "
                 "them into a folder, each checked against its checksum.");
    command->add_option("REGISTER", options->side, "incoming or outgoing")
        ->required()
        ->check(CLI::IsMember({"incoming", "outgoing"}));
    command->add_option("NUMBER", options->number, "The document's registration number")->required();
    options->database.declare(*command, "FILE", "The SQLite database file");
    command->add_option("--extract", options->extractTo,
                        "A folder to write the files into (made if missing); a name taken there gets \" (2)\"");
    return [options] {
        options->database.requireOne("files");
        return runOnCurrentDatabase(options->database, [&](Connection& connection) {
            DocumentFiles files(connection);
            DocumentRef document{options->side == "incoming" ? "vhod" : "vihod", options->number};
            std::vector<StoredFile> stored = files.list(document);
            if (options->extractTo.empty()) {
                if (stored.empty())
                    std::cout << "The " << options->side << " document " << options->number << " has no files\n";
                else
                    list(stored);
                return;
            }
            // An existing folder is no error. The folder is made even when the document has no
            // files, and the run then reports 0 files written.
            std::filesystem::create_directories(options->extractTo);
            for (const StoredFile& file : stored) {
                // Asked for anew for each file, after the one before it has been written, so two
                // stored files of the same name get different paths.
                std::filesystem::path target = freePathIn(options->extractTo, file.name);
                writeFileOut(files, file.id, target);
                // Printed as each file is finished, so if a later one throws, the output still
                // shows which files were already written.
                std::cout << target.string() << "\n";
            }
            std::cout << "Wrote " << stored.size() << " files of the " << options->side << " document "
                      << options->number << ", every checksum checked\n";
        });
    };
}

} // namespace docreg::tool
