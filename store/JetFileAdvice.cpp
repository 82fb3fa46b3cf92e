// The advice for an old Jet file: the command that converts it and the configuration line for the new file.
#include "store/JetFileAdvice.h"

#include <filesystem>

namespace docreg {

std::string jetFileAdvice(const std::string& path) {
    std::filesystem::path converted = path;
    converted.replace_extension(".sqlite");
    return "'" + path +
           "' is a database of the old format (Microsoft Jet), which this program does not open. Convert it once "
           "with\n    docreg-db import \"" +
           path + "\" \"" + converted.string() +
           "\"\nand name the new file in options.ini:\n    ConnectionString=Provider=SQLite;Data Source=" +
           converted.string();
}

} // namespace docreg
