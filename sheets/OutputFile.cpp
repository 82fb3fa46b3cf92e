// Writing a file under a temporary name and renaming it into place.
#include "sheets/OutputFile.h"

#include "sheets/TemporaryFiles.h"

#include <stdexcept>
#include <string>

namespace docreg {

// Guards a write by directing it to a temporary name that commit() renames to the target. Without
// commit(), the destructor deletes the temporary file. The caller must finish writing and close
// the file before committing.
OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
    removeLeftTemporaries(target_);
    temporary_ = temporaryNameFor(target_);
    removeOnInterrupt(temporary_);
}

OutputFile::~OutputFile() {
    keepOnInterrupt(temporary_);
    if (committed_)
        return;
    std::error_code error;
    std::filesystem::remove(temporary_, error);
}

void OutputFile::commit() {
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error)
        failWriting(target_, error.message());
    committed_ = true;
    // Unregistered after the rename; a signal in between finds no file of that name.
    keepOnInterrupt(temporary_);
}

void failWriting(const std::filesystem::path& file, const std::string& cause) {
    throw std::runtime_error("Не удалось записать файл «" + file.string() + "»: " + cause);
}

} // namespace docreg
