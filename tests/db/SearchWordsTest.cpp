// How the text search splits a text into words: each word's folded form and its place in the text, words too long
// for the indexes left out without moving their neighbours, and stems that stay the same however many words a
// thread has stemmed before.
#include "db/SearchWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace docreg {
namespace {

/// Each word as "form@begin-end".
std::vector<std::string> placedWords(std::string_view text) {
    std::vector<std::string> out;
    for (const SearchWord& word : searchWords(text))
        out.push_back(word.form + "@" + std::to_string(word.begin) + "-" + std::to_string(word.end));
    return out;
}

TEST(SearchWordsTest, EachWordHasItsFoldedFormAndItsPlace) {
    const std::string tooLong(kMaxSearchWordBytes + 1, 'x');
    const std::string longest(kMaxSearchWordBytes, 'y');
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {" ,. ", {}},
        {"Ёлка", {"елка@0-8"}},
        {"  Акт № 15/3-к.", {"акт@2-8", "15@13-15", "3@16-17", "к@18-20"}},
        {"abc\xFF"
         "def",
         {"abc@0-3", "def@4-7"}},
        {"а " + tooLong + " б",
         {"а@0-2", "б@" + std::to_string(tooLong.size() + 4) + "-" + std::to_string(tooLong.size() + 6)}},
        {tooLong, {}},
        {longest, {longest + "@0-" + std::to_string(longest.size())}},
        {"конец" + tooLong, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(placedWords(c.text), c.words);
    }
}

TEST(SearchWordsTest, StemsStayTheSameBeyondTheStemsAThreadKeeps) {
    // Far more different words than a thread keeps stems of, between two asks for the same stems.
    const std::string letters[] = {"а", "б", "в", "г", "д", "е", "ж", "з", "и", "к", "л", "м", "н", "о", "п",
                                   "р", "с", "т", "у", "ф", "х", "ц", "ч", "ш", "щ", "ы", "э", "ю", "я"};
    std::vector<std::string> words;
    for (const std::string& first : letters)
        for (const std::string& second : letters)
            for (const std::string& third : letters)
                words.push_back(first + second + third + "ами");
    std::vector<std::string> before;
    for (const std::string& word : words)
        before.push_back(searchStem(word));
    for (size_t i = 0; i < words.size(); ++i)
        ASSERT_EQ(searchStem(words[i]), before[i]) << words[i];
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(searchStem("письмами"), searchStem("письмо"));
        EXPECT_EQ(searchStem("running"), "run");
        EXPECT_EQ(searchStem("15"), "15");
        for (const std::string& word : words)
            searchStem(word);
    }
    EXPECT_EQ(before.front(), "ааа");
}

} // namespace
} // namespace docreg
