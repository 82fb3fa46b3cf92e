// The old format's file signature and the advice given when one turns up.
#include "db/JetFile.h"

#include <fstream>
#include <string_view>

namespace docreg {

bool isJetDatabaseFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char header[20] = {};
    in.read(header, sizeof header);
    if (in.gcount() < static_cast<std::streamsize>(sizeof header))
        return false;
    std::string_view signature(header + 4, 15);
    return signature == "Standard Jet DB" || signature == "Standard ACE DB";
}

std::string jetFileMessage(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path old = std::filesystem::absolute(file, error);
    std::filesystem::path converted = old;
    converted.replace_extension(".sqlite");
    return "'" + old.string() +
           "' is a database of the old format (Microsoft Jet), which this program does not open. Convert it once "
           "with\n    docreg-db import \"" +
           old.string() + "\" \"" + converted.string() +
           "\"\nand name the new file in options.ini:\n    ConnectionString=Provider=SQLite;Data Source=" +
           converted.string();
}

} // namespace docreg
