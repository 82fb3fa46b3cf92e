// Writing a file under a temporary name and renaming it into place.
#include "sheets/OutputFile.h"

#include <random>
#include <stdexcept>
#include <string>

namespace docreg {

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
    std::random_device random;
    temporary_ = target_;
    temporary_ += ".part-" + std::to_string(random() % 1000000);
}

OutputFile::~OutputFile() {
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
}

void failWriting(const std::filesystem::path& file, const std::string& cause) {
    throw std::runtime_error("Не удалось записать файл «" + file.string() + "»: " + cause);
}

} // namespace docreg
