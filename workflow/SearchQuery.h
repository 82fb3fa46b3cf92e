// What a clerk types into the text search, parsed by the program itself: words joined by AND, each in any of its
// forms; "an exact phrase" in quotes; a prefix with a trailing `*`; `-word` (or `-"phrase"`) to exclude. Each
// engine gets the parsed words in its own query form, every word quoted, so no typed text reaches an engine's
// syntax.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// A query that cannot be searched; what() says why in the clerk's words.
class SearchQueryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One condition of a query: folded words (db/SearchWords) that stand in a row in the document.
struct SearchTerm {
    enum class Kind {
        AnyForm, ///< a typed word: each word in any of its forms (a word joined by signs, "15/3-к", is several)
        Exact,   ///< a quoted phrase: the words as written, case and «ё» aside
        Prefix,  ///< a word ending in `*`: the last word begins so, any before it as written
    };
    Kind kind = Kind::AnyForm;
    std::vector<std::string> forms;
    bool excluded = false;

    bool operator==(const SearchTerm&) const = default;
};

/// A parsed query: at least one term that is not excluded, none twice.
struct SearchQuery {
    std::vector<SearchTerm> terms;
};

/// The most words a query may hold in all its terms.
inline constexpr size_t kMaxSearchQueryWords = 64;

/// Parses `text`; a SearchQueryError for a query that finds nothing by its form: empty, only signs, only small
/// words such as «и» or «в» (which are not searched alone), only exclusions, an unclosed quote, more than
/// kMaxSearchQueryWords words, a NUL, text that is not UTF-8.
SearchQuery parseSearchQuery(std::string_view text);

/// The query for SQLite's index (store/TextSearchSchema), for its MATCH operator: a typed word asks for its stem's
/// token, a phrase and a prefix for the forms.
std::string fts5Query(const SearchQuery& query);

/// The query for the server's index, as two tsquery texts: one for the stems (to_tsquery with the stemming
/// configuration), one for the exact forms (to_tsquery with 'simple'); either is empty when no term asks it.
struct PostgresSearchQuery {
    std::string stems;
    std::string forms;
};
PostgresSearchQuery postgresQuery(const SearchQuery& query);

} // namespace docreg
