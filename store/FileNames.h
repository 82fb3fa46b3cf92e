// A stored file's name made fit for a folder on disk: the register keeps any name a clerk gives, a folder does not.
#pragma once

#include <filesystem>
#include <string>

namespace docreg {

/// `/` and control characters become `_`; an empty name, "." or ".." becomes "file".
std::string fileNameOnDisk(const std::string& storedName);

/// `folder`/`name`, or `name (2)`, `name (3)` ... before the extension where that is taken: never an existing file.
std::filesystem::path freePathIn(const std::filesystem::path& folder, const std::string& name);

} // namespace docreg
