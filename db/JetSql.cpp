// A small tokenizer that turns Jet's double-quoted literals into standard SQL ones.
#include "db/JetSql.h"

#include "db/DatabaseError.h"
#include "db/QuotedText.h"

namespace docreg {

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
        if (c == '[') {
            out += quoted->body;
        } else {
            // Literals that touch ("a"'b') stay two: run together, the second's opening quote would read as a
            // doubled quote inside the first.
            if (!out.empty() && out.back() == '\'')
                out += ' ';
            out += quotedRun(quoted->body, '\'');
        }
        pos = quoted->end;
    }
    return out;
}

} // namespace docreg
