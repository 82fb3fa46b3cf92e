// A small ini reader: no library reader gives the Windows profile behaviour exactly.
#include "store/IniFile.h"

#include "db/DatabaseError.h"
#include "db/Text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace docreg {
namespace {

/// UTF-16 after its byte-order mark, as UTF-8. A surrogate without its partner and an odd last byte become
/// U+FFFD, as Windows reads them.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    constexpr char32_t kReplacement = 0xFFFD;
    auto unitAt = [&](size_t i) {
        auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        appendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    if (i < bytes.size())
        appendUtf8(out, kReplacement);
    return out;
}

/// The text as UTF-8, whatever byte-order mark it starts with.
std::string decode(std::string_view content) {
    if (content.starts_with("\xFF\xFE"))
        return utf16ToUtf8(content.substr(2), false);
    if (content.starts_with("\xFE\xFF"))
        return utf16ToUtf8(content.substr(2), true);
    if (content.starts_with("\xEF\xBB\xBF"))
        content.remove_prefix(3);
    return std::string(content);
}

} // namespace

std::optional<std::string> readIniText(std::string_view content, std::string_view section, std::string_view key,
                                       std::string_view source) {
    std::istringstream in(decode(content));
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        std::string_view view = trim(line);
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
        // Everything below reads a value up to its first NUL: a file name would silently lose its end.
        if (value.find('\0') != std::string_view::npos)
            throw DatabaseError("The value of " + std::string(key) + " in '" + std::string(source) +
                                "' holds a NUL character; save the file again as plain text.");
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::string> readIniString(const std::filesystem::path& file, std::string_view section,
                                         std::string_view key) {
    std::error_code error;
    auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status))
        return std::nullopt;
    const std::string name = file.string();
    if (std::filesystem::is_directory(status))
        throw DatabaseError("The configuration file '" + name + "' cannot be read: it is a folder.");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    if (!in || !(content << in.rdbuf()) || in.bad()) {
        // An empty file reads nothing at all, which is no failure.
        if (!in.is_open() || std::filesystem::file_size(file, error) != 0)
            throw DatabaseError("The configuration file '" + name + "' cannot be read: " + std::strerror(errno) + ".");
    }
    return readIniText(content.str(), section, key, name);
}

} // namespace docreg
