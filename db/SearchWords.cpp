// Splitting, folding and stemming a text's words for the search.
#include "db/SearchWords.h"

#include "db/Text.h"

#include <libstemmer.h>

#include <bitset>
#include <cstdio>
#include <functional>
#include <memory>
#include <unordered_map>

namespace docreg {
namespace {

struct CodeRange {
    char32_t first;
    char32_t last;
};

/// Every code point of the Basic Multilingual Plane that is no part of a word: ASCII's punctuation and controls,
/// Latin-1's signs, combining marks, the punctuation, symbol and arrow blocks, CJK punctuation, private use (a
/// surrogate is malformed UTF-8 already), the forms of punctuation and the full-width signs.
constexpr CodeRange kSeparators[] = {
    {0x0000, 0x002F}, {0x003A, 0x0040}, {0x005B, 0x0060}, {0x007B, 0x00BF}, {0x00D7, 0x00D7}, {0x00F7, 0x00F7},
    {0x0300, 0x036F}, {0x2000, 0x2BFF}, {0x3000, 0x303F}, {0xE000, 0xF8FF}, {0xFE00, 0xFE6F}, {0xFF00, 0xFF0F},
    {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65}, {0xFFF0, 0xFFFF},
};

bool isSeparator(char32_t cp) {
    // One bit per code point of the plane, read once per character of every text the index takes in.
    static const std::bitset<0x10000> separators = [] {
        std::bitset<0x10000> bits;
        for (const CodeRange& range : kSeparators)
            for (char32_t c = range.first; c <= range.last; ++c)
                bits.set(c);
        return bits;
    }();
    return cp > 0xFFFF || separators.test(cp);
}

/// The code point at `at` and its length in bytes; length 0 for a malformed sequence.
std::pair<char32_t, size_t> decodeAt(std::string_view text, size_t at) {
    auto continuation = [&](size_t i) { return i < text.size() && (text[i] & 0xC0) == 0x80; };
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80)
        return {c, 1};
    if ((c & 0xE0) == 0xC0 && continuation(at + 1)) {
        char32_t cp = ((c & 0x1F) << 6) | (text[at + 1] & 0x3F);
        return {cp, cp >= 0x80 ? 2 : 0};
    }
    if ((c & 0xF0) == 0xE0 && continuation(at + 1) && continuation(at + 2)) {
        char32_t cp = ((c & 0x0F) << 12) | ((text[at + 1] & 0x3F) << 6) | (text[at + 2] & 0x3F);
        return {cp, cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0};
    }
    if ((c & 0xF8) == 0xF0 && continuation(at + 1) && continuation(at + 2) && continuation(at + 3)) {
        char32_t cp =
            ((c & 0x07) << 18) | ((text[at + 1] & 0x3F) << 12) | ((text[at + 2] & 0x3F) << 6) | (text[at + 3] & 0x3F);
        return {cp, cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0};
    }
    return {0, 0};
}

char32_t foldForSearch(char32_t cp) {
    char32_t lower = lowerCodePoint(cp);
    return lower == U'ё' ? U'е' : lower;
}

struct StemmerDeleter {
    void operator()(sb_stemmer* stemmer) const { sb_stemmer_delete(stemmer); }
};
using Stemmer = std::unique_ptr<sb_stemmer, StemmerDeleter>;

/// The stems a thread keeps before it drops them all and starts again: far more than the words of a document, and
/// little memory.
constexpr size_t kKeptStems = 4096;

/// Hashes a key given as a string or a view alike, so that a lookup makes no string.
struct WordHash {
    using is_transparent = void;
    size_t operator()(std::string_view word) const { return std::hash<std::string_view>()(word); }
};

/// A stemmer keeps its state between calls, so each thread has its own, and its own stems kept.
const std::string& stemWith(const char* language, std::string_view form) {
    thread_local Stemmer russian(sb_stemmer_new("russian", "UTF_8"));
    thread_local Stemmer english(sb_stemmer_new("english", "UTF_8"));
    thread_local std::unordered_map<std::string, std::string, WordHash, std::equal_to<>> kept;
    if (auto found = kept.find(form); found != kept.end())
        return found->second;
    sb_stemmer* stemmer = language[0] == 'r' ? russian.get() : english.get();
    const sb_symbol* stem =
        sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol*>(form.data()), static_cast<int>(form.size()));
    if (!stem)
        throw std::bad_alloc();
    if (kept.size() >= kKeptStems)
        kept.clear();
    return kept
        .emplace(std::string(form),
                 std::string(reinterpret_cast<const char*>(stem), static_cast<size_t>(sb_stemmer_length(stemmer))))
        .first->second;
}

void appendEscape(std::string& out, char32_t cp) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(cp));
    out += buffer;
}

} // namespace

bool SearchWordReader::next(SearchWord& word) {
    word.form.clear();
    while (at_ < text_.size()) {
        auto [cp, length] = decodeAt(text_, at_);
        if (length == 0 || isSeparator(cp)) {
            if (!word.form.empty() && word.form.size() <= kMaxSearchWordBytes) {
                word.end = at_;
                at_ += length ? length : 1;
                return true;
            }
            word.form.clear();
            at_ += length ? length : 1;
            continue;
        }
        if (word.form.empty())
            word.begin = at_;
        appendUtf8(word.form, foldForSearch(cp));
        at_ += length;
    }
    word.end = at_;
    return !word.form.empty() && word.form.size() <= kMaxSearchWordBytes;
}

std::vector<SearchWord> searchWords(std::string_view text) {
    std::vector<SearchWord> words;
    SearchWordReader reader(text);
    for (SearchWord word; reader.next(word);)
        words.push_back(word);
    return words;
}

std::string searchStem(std::string_view form) {
    std::string stem;
    appendSearchStem(stem, form);
    return stem;
}

void appendSearchStem(std::string& out, std::string_view form) {
    bool beyondAscii = false;
    for (char c : form) {
        if (c >= '0' && c <= '9') {
            out += form;
            return;
        }
        beyondAscii = beyondAscii || static_cast<unsigned char>(c) >= 0x80;
    }
    out += stemWith(beyondAscii ? "russian" : "english", form);
}

bool isWellFormedUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t length = decodeAt(text, at).second;
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string searchSeparatorPattern() {
    // NUL cannot be in a server's text, so the bracket starts after it.
    std::string pattern = "[";
    for (const CodeRange& range : kSeparators) {
        appendEscape(pattern, range.first == 0 ? 1 : range.first);
        if (range.last != range.first) {
            pattern += '-';
            appendEscape(pattern, range.last);
        }
    }
    return pattern + "\\U00010000-\\U0010FFFF]";
}

} // namespace docreg
