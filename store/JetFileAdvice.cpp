// The advice for an old Jet file: the command that converts it and the configuration line for the new file.
#include "store/JetFileAdvice.h"

#include <filesystem>

namespace docreg {

JetConversion jetConversion(const std::string& path) {
    std::filesystem::path converted = path;
    converted.replace_extension(".sqlite");
    return {.command = "docreg-db import \"" + path + "\" \"" + converted.string() + "\"",
            .optionsLine = "ConnectionString=Provider=SQLite;Data Source=" + converted.string()};
}

std::string jetFileAdvice(const std::string& path) {
    JetConversion conversion = jetConversion(path);
    return "'" + path +
           "' is a database of the old format (Microsoft Jet), which this program does not open. Convert it once "
           "with\n    " +
           conversion.command + "\nand name the new file in options.ini:\n    " + conversion.optionsLine;
}

} // namespace docreg
