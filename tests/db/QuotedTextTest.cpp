// Quoted runs: where each ends, what its body reads, how one is written, and the runs that never close.
#include "db/QuotedText.h"

#include <gtest/gtest.h>

namespace docreg {
namespace {

// Checks the quoting rules from three sides: reading a run at a given position, writing a body and
// reading it back, and meeting a run that never closes. The function that finds the end and the
// one that also returns the body are asked about the same texts, so they have to agree.
TEST(QuotedText, EndAndBodyOfEachKindOfRun) {
    struct Case {
        const char* text;
        size_t open;
        size_t end;
        const char* body;
    };
    // Ends are byte offsets one past the closing mark: the Cyrillic case has 12 bytes of letters,
    // 2 more for the space and question mark, and 2 quotes, so 16. Doubling stands for one quote,
    // but a bracket run stops at its first closing bracket.
    const Case cases[] = {
        {"'abc' rest", 0, 5, "abc"}, {"''", 0, 2, ""},         {"'it''s'", 0, 7, "it's"},
        {"'a'''", 0, 5, "a'"},       {"''''", 0, 4, "'"},      {"x = \"say \"\"hi\"\"\" and", 4, 16, "say \"hi\""},
        {"\"a'b\"", 0, 5, "a'b"},    {"'a\"b'", 0, 5, "a\"b"}, {"[Data Source] = 1", 0, 13, "Data Source"},
        {"[a]]", 0, 3, "a"},         {"['x']", 0, 5, "'x'"},   {"'Иванов ?'", 0, 16, "Иванов ?"},
        {"'a' 'b'", 4, 7, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(quotedRunEnd(c.text, c.open), c.end);
        std::optional<QuotedRun> run = readQuoted(c.text, c.open);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->body, c.body);
        EXPECT_EQ(run->end, c.end);
    }
}

TEST(QuotedText, AWrittenRunReadsBackAsItsBody) {
    struct Case {
        const char* body;
        char quote;
        const char* written;
    };
    const Case cases[] = {
        {"abc", '\'', "'abc'"},
        {"", '"', R"("")"},
        {"it's", '\'', "'it''s'"},
        {"'", '\'', "''''"},
        {R"(say "hi")", '"', R"("say ""hi""")"},
        {"a'b", '"', R"("a'b")"},
        {"a;b", '"', R"("a;b")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string written = quotedRun(c.body, c.quote);
        EXPECT_EQ(written, c.written);
        // Text after the run proves that the end comes from the closing quote, not from the
        // length.
        std::optional<QuotedRun> run = readQuoted(written + " rest", 0);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->body, c.body);
        EXPECT_EQ(run->end, written.size());
    }
}

TEST(QuotedText, ARunNothingClosesHasNoEnd) {
    // In ''' the last two quotes are a doubled pair, so nothing closes the run.
    for (const char* text : {"'", "'abc", "'it''s", "'''", "\"a'", "[name", "'a\"\"", "\"\"\""}) {
        EXPECT_EQ(quotedRunEnd(text, 0), std::string_view::npos) << text;
        EXPECT_FALSE(readQuoted(text, 0)) << text;
    }
}

} // namespace
} // namespace docreg
