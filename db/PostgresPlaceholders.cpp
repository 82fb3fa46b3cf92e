// A scanner that knows just enough of PostgreSQL's lexical rules to tell a parameter mark from text.
#include "db/PostgresPlaceholders.h"

#include "db/QuotedText.h"

#include <algorithm>
#include <cctype>

namespace docreg {
namespace {

bool isTagChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

/// The end of a dollar-quoted body opening at `pos`, or `pos` when the `$` opens none ($1, a$b).
size_t skipDollarQuoted(std::string_view sql, size_t pos) {
    size_t tagEnd = pos + 1;
    while (tagEnd < sql.size() && isTagChar(sql[tagEnd]))
        ++tagEnd;
    if (tagEnd >= sql.size() || sql[tagEnd] != '$' ||
        (tagEnd > pos + 1 && std::isdigit(static_cast<unsigned char>(sql[pos + 1]))))
        return pos;
    std::string_view tag = sql.substr(pos, tagEnd + 1 - pos);
    size_t close = sql.find(tag, tagEnd + 1);
    return close == std::string_view::npos ? sql.size() : close + tag.size();
}

} // namespace

NumberedStatement numberPlaceholders(std::string_view sql) {
    NumberedStatement out;
    out.text.reserve(sql.size() + 8);
    size_t pos = 0;
    while (pos < sql.size()) {
        char c = sql[pos];
        size_t end = pos + 1;
        if (c == '\'' || c == '"') {
            end = std::min(quotedRunEnd(sql, pos), sql.size());
        } else if (c == '-' && sql.substr(pos, 2) == "--") {
            end = sql.find('\n', pos);
            end = end == std::string_view::npos ? sql.size() : end;
        } else if (c == '/' && sql.substr(pos, 2) == "/*") {
            end = sql.find("*/", pos + 2);
            end = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '$' && (pos == 0 || !isTagChar(sql[pos - 1]))) {
            end = std::max(skipDollarQuoted(sql, pos), pos + 1);
        } else if (c == '?') {
            out.text += '$' + std::to_string(++out.parameterCount);
            ++pos;
            // "?2" would otherwise become "$12", the twelfth parameter.
            if (pos < sql.size() && std::isdigit(static_cast<unsigned char>(sql[pos])))
                out.text += ' ';
            continue;
        }
        out.text.append(sql.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

} // namespace docreg
