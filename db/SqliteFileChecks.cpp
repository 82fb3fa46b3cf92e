// A database file's checks before it is opened (what it is, who may write it and its folder), and a new file
// made for its owner alone.
#include "db/SqliteFileChecks.h"

#include "db/DatabaseError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace docreg {
namespace {

// Looks at a database file through the file system alone, before SQLite opens it, so that a
// refusal can say which file or folder is at fault. checkOpenable goes from what the path is to
// its size, a leftover journal and the write permissions, and throws at the first check that
// fails. createOwnerOnlyFile makes a new file and closes it again, still empty. Nothing is kept
// between calls, and an answer holds for the moment it was asked.
bool writable(const std::filesystem::path& path) {
#ifdef _WIN32
    return _waccess(path.c_str(), 2) == 0;
#else
    return access(path.c_str(), W_OK) == 0;
#endif
}

} // namespace

// Puts the working folder before a relative name without resolving links or needing the file to
// exist, so the message about a missing file can use it too.
std::string absoluteName(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::absolute(file, error).string();
}

std::string utf8Path(const std::filesystem::path& file) {
    // u8string gives char8_t text in C++20, which does not convert to std::string, so the bytes
    // are copied over unchanged.
    std::u8string text = file.u8string();
    return std::string(text.begin(), text.end());
}

void checkOpenable(const std::filesystem::path& file) {
    std::error_code error;
    // Links are followed, so a link to a database file passes as a regular file. With the error
    // code a missing file gives a status instead of an exception.
    auto status = std::filesystem::status(file, error);
    const std::string path = absoluteName(file);
    if (std::filesystem::is_directory(status))
        throw DatabaseError::notADatabase(path, NotADatabaseReason::Folder,
                                          "'" + path + "' is a folder, not a database file.");
    // A device, a socket or a path whose status cannot be read ends here too, as Missing.
    if (!std::filesystem::is_regular_file(status))
        throw DatabaseError::notADatabase(path, NotADatabaseReason::Missing, "Could not find file '" + path + "'.");
    // A failed file_size returns the largest value, not 0, so a size that cannot be read is not
    // taken for an empty file.
    if (std::filesystem::file_size(file, error) == 0)
        throw DatabaseError::notADatabase(path, NotADatabaseReason::EmptyFile,
                                          "'" + path +
                                              "' is an empty file, not a docreg database. A new database is made "
                                              "with \"docreg-db create\".");
    // Made absolute first, because a bare name such as "a.db" has an empty parent path.
    std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
    // A journal beside the file is a save cut short (a crash, a power cut), which SQLite rolls back at the first
    // read: that writes the file and deletes the journal, so a read-only folder (or mount) stops the open itself.
    std::filesystem::path journal = file;
    // Appends to the name itself, where /= would add a path component: "a.db" becomes
    // "a.db-journal".
    journal += "-journal";
    const auto journalSize = std::filesystem::file_size(journal, error);
    // An error here is usually just that no journal exists, and an empty journal has nothing to
    // roll back. This comes before the plain permission checks, whose messages would hide the
    // interrupted save.
    if (!error && journalSize > 0 && !writable(folder))
        throw DatabaseError::interruptedSave(path, "The database file '" + path +
                                                       "' has the journal of a save that was interrupted, and the "
                                                       "folder '" +
                                                       folder.string() +
                                                       "' cannot be written to finish it: the database needs a "
                                                       "writable folder to roll that save back before it opens.");
    if (!writable(file))
        throw DatabaseError::readOnly(path, "The database file '" + path +
                                                "' is read-only for this user, so no change could be saved. Give "
                                                "the program's users write permission on the file.");
    if (!writable(folder))
        throw DatabaseError::readOnly(path, "The folder '" + folder.string() + "' of the database file '" +
                                                file.filename().string() +
                                                "' is read-only for this user: every save makes a journal file "
                                                "beside the database there, so no change could be saved. Give the "
                                                "program's users write permission on the folder.");
}

void createOwnerOnlyFile(const std::filesystem::path& file) {
#ifdef _WIN32
    int fd = _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    // O_EXCL makes the test for an existing file and the creation one step, so a file another
    // process makes meanwhile is not opened. The umask can only take away from the owner's read
    // and write bits.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
#endif
    if (fd < 0) {
        if (errno == EEXIST)
            throw DatabaseError("'" + file.string() + "' already exists; it is left as it is.");
        throw DatabaseError("'" + file.string() + "' cannot be created: " + std::strerror(errno));
    }
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
}

} // namespace docreg
