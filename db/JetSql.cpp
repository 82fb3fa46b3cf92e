// A small tokenizer that turns Jet's double-quoted literals into standard SQL ones.
#include "db/JetSql.h"

#include "db/DatabaseError.h"

namespace docreg {
namespace {

/// Copies a literal or bracketed name starting at `pos` (at its opening character) and returns the
/// position after it; `body` receives the characters between the delimiters, doubled closers undone.
size_t readDelimited(std::string_view text, size_t pos, char close, std::string& body) {
    for (size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] != close) {
            body += text[i];
            continue;
        }
        if (close != ']' && i + 1 < text.size() && text[i + 1] == close) {
            body += close;
            ++i;
            continue;
        }
        return i + 1;
    }
    throw DatabaseError("Syntax error in the statement: unclosed " + std::string(1, text[pos]) + " at character " +
                        std::to_string(pos + 1) + ".");
}

std::string singleQuoted(const std::string& body) {
    std::string out = "'";
    for (char c : body) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

} // namespace

std::string translateJetStatement(std::string_view statement) {
    std::string out;
    out.reserve(statement.size());
    size_t pos = 0;
    while (pos < statement.size()) {
        char c = statement[pos];
        if (c == '"' || c == '\'') {
            std::string body;
            pos = readDelimited(statement, pos, c, body);
            out += singleQuoted(body);
        } else if (c == '[') {
            std::string body;
            pos = readDelimited(statement, pos, ']', body);
            out += body;
        } else {
            out += c;
            ++pos;
        }
    }
    return out;
}

} // namespace docreg
