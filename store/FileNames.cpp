// Names on disk for the stored files.
#include "store/FileNames.h"

namespace docreg {

// Cleans a stored name into a single path component, which the second function then joins to a
// folder and numbers until it is free.
std::string fileNameOnDisk(const std::string& storedName) {
    std::string name = storedName;
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    if (name.empty() || name == "." || name == "..")
        return "file";
    return name;
}

std::filesystem::path freePathIn(const std::filesystem::path& folder, const std::string& name) {
    std::filesystem::path candidate = folder / fileNameOnDisk(name);
    std::filesystem::path stem = candidate.stem(), extension = candidate.extension();
    // The link itself is examined, not its destination, so a dangling symlink also counts as
    // taken. A taken "report.pdf" leads to "report (2).pdf".
    for (int copy = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate)); ++copy)
        candidate = folder / (stem.string() + " (" + std::to_string(copy) + ")" + extension.string());
    return candidate;
}

} // namespace docreg
