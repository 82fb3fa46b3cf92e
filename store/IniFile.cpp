// A small ini reader: no library reader gives the Windows profile behaviour exactly.
#include "store/IniFile.h"

#include "db/Text.h"

#include <fstream>
#include <sstream>

namespace docreg {

std::optional<std::string> readIniString(const std::filesystem::path& file, std::string_view section,
                                         std::string_view key) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string line;
    bool firstLine = true;
    bool inSection = false;
    while (std::getline(in, line)) {
        std::string_view view(line);
        if (firstLine && view.substr(0, 3) == "\xEF\xBB\xBF")
            view.remove_prefix(3);
        firstLine = false;
        view = trim(view);
        if (view.empty() || view.front() == ';')
            continue;
        if (view.front() == '[') {
            size_t close = view.find(']');
            std::string_view name = trim(view.substr(1, close == std::string_view::npos ? view.npos : close - 1));
            inSection = equalsIgnoreCase(name, section);
            continue;
        }
        if (!inSection)
            continue;
        size_t equals = view.find('=');
        if (equals == std::string_view::npos || !equalsIgnoreCase(trim(view.substr(0, equals)), key))
            continue;
        std::string_view value = trim(view.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

} // namespace docreg
