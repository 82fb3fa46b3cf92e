// What holds for any statement handed to the command query: it is translated or refused as unclosed; the text
// literals keep their text, in order, now single-quoted; translated again it stays as it is (unless a bracketed name
// held a quote or '[' that its brackets kept from being read); and PostgreSQL's numbering of its `?` marks gives
// back the statement when read in reverse.
#include "db/DatabaseError.h"
#include "db/JetSql.h"
#include "db/PostgresPlaceholders.h"
#include "db/QuotedText.h"
#include "tests/fuzz/FuzzTargets.h"

#include <cctype>
#include <optional>
#include <vector>

namespace docreg::test {
namespace {

struct Literals {
    std::vector<std::string> texts;     ///< the body of each quoted literal, in order
    bool bracketHoldsQuote = false;     ///< some [name] holds ', " or [
    bool outsideHasDoubleQuote = false; ///< a '"' outside every single-quoted literal
};

/// The statement read as its translation reads it.
Literals literalsOf(std::string_view statement) {
    Literals out;
    for (size_t pos = 0; pos < statement.size();) {
        const char c = statement[pos];
        if (c != '"' && c != '\'' && c != '[') {
            ++pos;
            continue;
        }
        std::optional<QuotedRun> run = readQuoted(statement, pos);
        if (!run)
            break;
        if (c == '[')
            out.bracketHoldsQuote |= run->body.find_first_of("'\"[") != std::string::npos;
        else
            out.texts.push_back(run->body);
        out.outsideHasDoubleQuote |= c == '"';
        pos = run->end;
    }
    return out;
}

std::optional<std::string> translated(std::string_view statement) {
    try {
        return translateJetStatement(statement);
    } catch (const DatabaseError& e) {
        require(std::string_view(e.what()).starts_with("Syntax error in the statement: unclosed "),
                std::string("refused, but not as unclosed: ") + e.what());
        return std::nullopt;
    }
}

/// `numbered` with each `$n` read back as `?` (and the blank that keeps a digit after it apart dropped), requiring
/// the numbers to run 1, 2, ... in order.
std::string placeholdersReadBack(const NumberedStatement& numbered) {
    std::string out;
    int expected = 1;
    const std::string& text = numbered.text;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        if (text[pos] != '$') {
            out += text[pos];
            continue;
        }
        size_t end = pos + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        require(text.substr(pos + 1, end - pos - 1) == std::to_string(expected++),
                "the parameter marks are not numbered 1, 2, ... in order: " + text);
        out += '?';
        if (end + 1 < text.size() && text[end] == ' ' && std::isdigit(static_cast<unsigned char>(text[end + 1])))
            ++end;
        pos = end - 1;
    }
    require(expected - 1 == numbered.parameterCount, "the parameter count is not the number of marks");
    return out;
}

bool hasMarkBlankDigit(std::string_view text) {
    for (size_t at = text.find("? "); at != std::string_view::npos; at = text.find("? ", at + 1))
        if (at + 2 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 2])))
            return true;
    return false;
}

} // namespace

void checkJetStatement(std::string_view input) {
    std::optional<std::string> output = translated(input);
    if (!output)
        return;
    const Literals before = literalsOf(input);
    if (before.bracketHoldsQuote)
        return;
    const Literals after = literalsOf(*output);
    require(after.texts == before.texts, "the text literals changed: " + *output);
    require(!after.outsideHasDoubleQuote, "a double-quoted literal is left: " + *output);
    require(translated(*output) == output, "translating again changes: " + *output);

    // Where "? 2" stands already, the blank read back could be the one the numbering added.
    if (output->find('$') == std::string::npos && !hasMarkBlankDigit(*output))
        require(placeholdersReadBack(numberPlaceholders(*output)) == *output,
                "the numbered statement does not read back: " + *output);
}

} // namespace docreg::test
