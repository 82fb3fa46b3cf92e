// Case folding of user values: Latin and Cyrillic letters fold, malformed UTF-8 compares only with itself.
#include "db/Text.h"

#include <gtest/gtest.h>

namespace docreg {
namespace {

// Each case is named in `what`, which is printed on a mismatch.
TEST(FoldCase, LettersFoldAndMalformedBytesStayAsTheyAre) {
    struct Case {
        const char* what;
        std::string text;
        std::string folded;
    };
    // "\xC3" and "A" are separate literals because a hex escape takes in every hex digit after it,
    // and A is one.
    const Case cases[] = {
        {"ASCII", "Number IsDO", "number isdo"},
        {"Cyrillic with Ё", "ИВАНОВ Ёлкин", "иванов ёлкин"},
        {"Latin-1", "ÀÉÖ×", "àéö×"},
        {"a lead byte before an ASCII letter",
         "\xC3"
         "A",
         "\xC3"
         "a"},
        {"a lead byte at the end", "\xD0", "\xD0"},
        {"a three-byte lead without its last byte",
         "\xE2\x82"
         "B",
         "\xE2\x82"
         "b"},
        {"an overlong 'A'", "\xC1\x81", "\xC1\x81"},
        {"a lone continuation byte",
         "\x81"
         "Z",
         "\x81"
         "z"},
        {"four-byte text", "\xF0\x9F\x93\x84 Б", "\xF0\x9F\x93\x84 б"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(foldCase(c.text), c.folded) << c.what;
    // C3 41 is the trap: the low six bits of 'A' are 1, so a decoder that skipped the check for a
    // continuation byte would read U+00C1, Á, which folds to á.
    EXPECT_NE(foldCase("\xC3"
                       "A"),
              foldCase("á"))
        << "invalid bytes must not read as a letter";
}

} // namespace
} // namespace docreg
