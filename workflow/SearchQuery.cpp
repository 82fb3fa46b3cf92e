// The text search's query language, and the form each engine's index is asked in.
#include "workflow/SearchQuery.h"

#include "db/SearchWords.h"

#include <algorithm>
#include <array>

namespace docreg {
namespace {

/// Words too common to find anything by: a query of only these is refused, and among others they are left out.
/// The indexes keep them, so a phrase with them finds its documents.
constexpr std::array<std::string_view, 34> kSmallWords = {
    "а",  "без", "бы", "в",  "во", "для", "до", "же", "за",  "и", "из", "или", "к",  "ко", "ли",  "на", "не",
    "но", "о",   "об", "от", "по", "с",   "со", "у",  "что", "a", "an", "and", "of", "or", "the", "to", "in",
};

bool isSmallWord(const std::string& form) {
    return std::find(kSmallWords.begin(), kSmallWords.end(), form) != kSmallWords.end();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/// The text after `-` or the words between quotes, as one term; false where it holds no word.
bool makeTerm(std::string_view text, SearchTerm::Kind kind, bool excluded, SearchTerm& term) {
    // Everything in the term is replaced, so nothing of an earlier use remains.
    term = {kind, {}, excluded};
    for (SearchWord& word : searchWords(text))
        term.forms.push_back(std::move(word.form));
    return !term.forms.empty();
}

std::string quoted(std::string_view token, char quote) {
    std::string out(1, quote);
    for (char c : token) {
        // The quote character is doubled inside the quotes, so that it cannot end the token early:
        // a"b becomes "a""b". Within single quotes, the tsquery form, a backslash is doubled too.
        if (c == quote || (quote == '\'' && c == '\\'))
            out += c == '\\' ? '\\' : quote;
        out += c;
    }
    return out + quote;
}

std::string fts5Term(const SearchTerm& term) {
    std::string out;
    for (const std::string& form : term.forms) {
        bool stem = term.kind == SearchTerm::Kind::AnyForm;
        // The plus sign makes FTS5 want the words next to each other in this order. Words to be
        // found in any form are asked for by their marked stem, the others as written.
        out += (out.empty() ? "" : " + ") + quoted(stem ? kStemMarker + searchStem(form) : form, '"');
    }
    // The star stands after the closing quote, where FTS5 reads it as a prefix mark on the last
    // word; inside the quotes it would be part of the text.
    return term.kind == SearchTerm::Kind::Prefix ? out + " *" : out;
}

std::string tsqueryTerm(const SearchTerm& term) {
    std::string out;
    for (const std::string& form : term.forms)
        out += (out.empty() ? "" : " <-> ") + quoted(form, '\'');
    if (term.kind == SearchTerm::Kind::Prefix)
        out += ":*";
    // The parentheses make the negation cover the whole phrase and not just its first word. The
    // prefix mark added above belongs to the last word only.
    return term.excluded ? "!(" + out + ")" : "(" + out + ")";
}

} // namespace

SearchQuery parseSearchQuery(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        throw SearchQueryError("В запросе есть нулевой символ (NUL). Уберите его и повторите поиск.");
    // The scan below goes byte by byte. In well-formed UTF-8 a blank, quote, minus or star byte is
    // never part of a longer letter, so no letter is cut in two.
    if (!isWellFormedUtf8(text))
        throw SearchQueryError("Запрос содержит байты, которые не складываются в буквы (это не текст UTF-8). "
                               "Наберите слова заново.");
    SearchQuery query;
    bool smallWordsLeftOut = false;
    size_t words = 0;
    size_t at = 0;
    while (at < text.size()) {
        if (isBlank(text[at])) {
            ++at;
            continue;
        }
        // A minus excludes only at the start of a term; within a word it is left to the word
        // splitting. A minus followed by a blank yields no word and is dropped, and the next word
        // is wanted as usual.
        bool excluded = text[at] == '-';
        if (excluded)
            ++at;
        SearchTerm term;
        bool found = false;
        if (at < text.size() && text[at] == '"') {
            size_t close = text.find('"', at + 1);
            if (close == std::string_view::npos)
                throw SearchQueryError("Кавычка не закрыта. Фразу для точного поиска заключите в две кавычки: "
                                       "\"акт сверки\".");
            found = makeTerm(text.substr(at + 1, close - at - 1), SearchTerm::Kind::Exact, excluded, term);
            at = close + 1;
        } else {
            size_t end = at;
            // A quote ends the word even without a blank before it, so a phrase typed directly
            // after a word becomes a term of its own.
            while (end < text.size() && !isBlank(text[end]) && text[end] != '"')
                ++end;
            std::string_view word = text.substr(at, end - at);
            bool prefix = !word.empty() && word.back() == '*';
            found = makeTerm(word, prefix ? SearchTerm::Kind::Prefix : SearchTerm::Kind::AnyForm, excluded, term);
            at = end;
            // Only a single plain word is left out as too common. The same word in quotes, with a
            // star, or as part of a term that splits into several words is kept. The flag
            // remembers the omission for the choice of error message below.
            if (found && term.kind == SearchTerm::Kind::AnyForm && term.forms.size() == 1 &&
                isSmallWord(term.forms.front())) {
                smallWordsLeftOut = true;
                continue;
            }
        }
        if (!found || std::find(query.terms.begin(), query.terms.end(), term) != query.terms.end())
            continue;
        // Words are counted, not terms: a phrase of three adds three. Repeated terms were skipped
        // above and do not use up the limit.
        words += term.forms.size();
        if (words > kMaxSearchQueryWords)
            throw SearchQueryError("В запросе больше " + std::to_string(kMaxSearchQueryWords) +
                                   " слов. Оставьте те, по которым документ проще всего узнать.");
        query.terms.push_back(std::move(term));
    }
    bool anyWanted =
        std::any_of(query.terms.begin(), query.terms.end(), [](const SearchTerm& t) { return !t.excluded; });
    // The order of these checks picks the message: a small word together with an exclusion gets
    // this one, exclusions alone the next, and a query with no words at all the last.
    if (!anyWanted && smallWordsLeftOut)
        throw SearchQueryError("В запросе только короткие служебные слова вроде «и», «в», «на», а по ним одним "
                               "искать нечего. Добавьте слово из темы, содержания или имени отправителя, или "
                               "возьмите фразу в кавычки.");
    if (!anyWanted && !query.terms.empty())
        throw SearchQueryError("Запрос только исключает слова. Добавьте хотя бы одно слово, которое в документе "
                               "должно быть.");
    if (query.terms.empty())
        throw SearchQueryError("Введите слова для поиска: буквы или цифры.");
    return query;
}

std::string fts5Query(const SearchQuery& query) {
    std::string wanted;
    std::string unwanted;
    for (const SearchTerm& term : query.terms) {
        if (term.excluded)
            unwanted += " NOT (" + fts5Term(term) + ")";
        else
            wanted += (wanted.empty() ? "(" : " AND (") + fts5Term(term) + ")";
    }
    // NOT in FTS5 takes a left operand, so the exclusions follow the wanted terms, which
    // parseSearchQuery guarantees are there. Exact forms акт and сверки with копия excluded give
    // (("акт" + "сверки")) NOT ("копия").
    return "(" + wanted + ")" + unwanted;
}

PostgresSearchQuery postgresQuery(const SearchQuery& query) {
    PostgresSearchQuery out;
    for (const SearchTerm& term : query.terms) {
        // Words wanted in any form and words wanted as written go into separate queries, each
        // joined by &. Exclusions stay in place as negated operands, so one part can consist of
        // exclusions alone, and a part without terms stays empty.
        std::string& part = term.kind == SearchTerm::Kind::AnyForm ? out.stems : out.forms;
        part += (part.empty() ? "" : " & ") + tsqueryTerm(term);
    }
    return out;
}

} // namespace docreg
