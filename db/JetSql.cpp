// A small tokenizer that turns Jet's double-quoted literals into standard SQL ones.
#include "db/JetSql.h"

#include "db/DatabaseError.h"
#include "db/QuotedText.h"

namespace docreg {
namespace {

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
        if (c != '"' && c != '\'' && c != '[') {
            out += c;
            ++pos;
            continue;
        }
        std::optional<QuotedRun> quoted = readQuoted(statement, pos);
        if (!quoted)
            throw DatabaseError("Syntax error in the statement: unclosed " + std::string(1, c) + " at character " +
                                std::to_string(pos + 1) + ".");
        out += c == '[' ? quoted->body : singleQuoted(quoted->body);
        pos = quoted->end;
    }
    return out;
}

} // namespace docreg
