// Finding the end of a quoted run and reading its body.
#include "db/QuotedText.h"

namespace docreg {

// A bracketed run has no way to escape ']', so the first one ends it. Other quotes need the loop
// below.
size_t quotedRunEnd(std::string_view text, size_t open) {
    const char quote = text[open];
    if (quote == '[') {
        size_t close = text.find(']', open + 1);
        return close == std::string_view::npos ? close : close + 1;
    }
    // A quote followed by its twin is content, and the search resumes after the pair. In 'a''b'
    // the quote at 2 is skipped with the one at 3, and the one at 5 gives end 6.
    for (size_t pos = text.find(quote, open + 1); pos != std::string_view::npos; pos = text.find(quote, pos + 2)) {
        if (pos + 1 >= text.size() || text[pos + 1] != quote)
            return pos + 1;
    }
    return std::string_view::npos;
}

std::optional<QuotedRun> readQuoted(std::string_view text, size_t open) {
    const size_t end = quotedRunEnd(text, open);
    if (end == std::string_view::npos)
        return std::nullopt;
    // Drops the opening and closing marks: end 6 with open 0 leaves the four characters a''b.
    std::string_view inside = text.substr(open + 1, end - open - 2);
    const char quote = text[open];
    QuotedRun run{{}, end};
    if (quote == '[') {
        run.body = inside;
        return run;
    }
    run.body.reserve(inside.size());
    // quotedRunEnd has passed over doubled quotes only, so each quote met here has a twin to skip.
    for (size_t pos = 0; pos < inside.size(); ++pos) {
        run.body += inside[pos];
        if (inside[pos] == quote)
            ++pos; // the second of a doubled quote
    }
    return run;
}

// Doubling keeps a quote in the body from closing the run: it's becomes 'it''s'.
std::string quotedRun(std::string_view body, char quote) {
    std::string out(1, quote);
    out.reserve(body.size() + 2);
    for (char c : body) {
        out += c;
        if (c == quote)
            out += quote;
    }
    return out + quote;
}

} // namespace docreg
