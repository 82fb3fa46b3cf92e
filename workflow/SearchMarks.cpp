// The marks of the matched words: each word of the text folded and stemmed as the indexes do, and compared with the
// query's words.
#include "workflow/SearchMarks.h"

#include "db/SearchWords.h"

#include <algorithm>
#include <string>

namespace docreg {

// Sorts the query's words into three lists by how they are compared, then tests each word of the
// text against them. Words are tested singly, so a word of a phrase is marked wherever it stands,
// also outside the phrase.
std::vector<std::pair<size_t, size_t>> matchedWords(std::string_view text, const SearchQuery& query) {
    std::vector<std::string> stems;
    std::vector<std::string> forms;
    std::vector<std::string> prefixes;
    for (const SearchTerm& term : query.terms) {
        if (term.excluded)
            continue;
        for (size_t i = 0; i < term.forms.size(); ++i) {
            const std::string& form = term.forms[i];
            // Stems are compared with stems, so the typed form need not be the one in the text. In
            // a prefix term only the last word is open-ended; the words before it must match
            // whole.
            if (term.kind == SearchTerm::Kind::AnyForm)
                stems.push_back(searchStem(form));
            else if (term.kind == SearchTerm::Kind::Prefix && i + 1 == term.forms.size())
                prefixes.push_back(form);
            else
                forms.push_back(form);
        }
    }
    auto among = [](const std::vector<std::string>& list, const std::string& word) {
        return std::find(list.begin(), list.end(), word) != list.end();
    };
    std::vector<std::pair<size_t, size_t>> marks;
    for (const SearchWord& word : searchWords(text)) {
        // The text's word is stemmed only when there is a stem to compare it with, which spares
        // the work for queries of phrases and prefixes alone.
        bool matched = among(forms, word.form) || (!stems.empty() && among(stems, searchStem(word.form))) ||
                       std::any_of(prefixes.begin(), prefixes.end(),
                                   [&](const std::string& prefix) { return word.form.starts_with(prefix); });
        if (matched)
            marks.emplace_back(word.begin, word.end);
    }
    return marks;
}

} // namespace docreg
