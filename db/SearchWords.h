// The words of a text as the text search knows them: split at everything but letters and digits, case folded with
// «ё» as «е», each with the stem the Snowball stemmer of its script gives. The SQLite index's tokenizer, the query
// and the marks of the matched words all read text through here, so that they always agree; the server's index
// splits text at the same characters (see searchSeparatorPattern).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// One word of a text: its folded form and where it stands in the text (byte offsets).
struct SearchWord {
    std::string form;
    size_t begin = 0;
    size_t end = 0;
};

/// The longest word the indexes keep, in bytes (the server's limit); a longer word is not indexed.
inline constexpr size_t kMaxSearchWordBytes = 2047;

/// SQLite's index keeps a word's stem at the word's place as a token of its own that starts with this byte, which no
/// word holds; a query asks for a stem with it and for a word as written without it.
inline constexpr char kStemMarker = '\x01';

/// Reads the words of a text one at a time into one SearchWord whose buffer it reuses, so that the index's tokenizer,
/// which runs at every save, allocates nothing per word. `text` must outlive the reader.
class SearchWordReader {
public:
    explicit SearchWordReader(std::string_view text) : text_(text) {}
    /// The next word into `word`; false at the end of the text.
    bool next(SearchWord& word);

private:
    std::string_view text_;
    size_t at_ = 0;
};

/// The words of `text` in order. Malformed UTF-8 and characters outside the Basic Multilingual Plane separate words.
std::vector<SearchWord> searchWords(std::string_view text);

/// The stem of a folded word: the Russian stemmer's for a word of letters with any beyond ASCII, the English
/// stemmer's for a word of ASCII letters, the word itself where it holds a digit (as the server's configuration
/// does).
std::string searchStem(std::string_view form);

/// searchStem's stem appended to `out`. Each thread keeps the stems it made last: a save takes the old words of an
/// entry out and puts the new ones in, mostly the same words, and the registers repeat their words.
void appendSearchStem(std::string& out, std::string_view form);

/// Whether `text` is well-formed UTF-8.
bool isWellFormedUtf8(std::string_view text);

/// A regular expression bracket of every character that separates words, in PostgreSQL's syntax, for the server
/// to split text exactly where searchWords does.
std::string searchSeparatorPattern();

} // namespace docreg
