// The Jet statement translation: double-quoted text becomes standard single-quoted text, the rest passes.
#include "db/JetSql.h"
#include "db/DatabaseError.h"
#include "tests/common/ErrorMessage.h"

#include <gtest/gtest.h>

namespace docreg {
namespace {

// Feeds Jet statements to translateJetStatement and compares the result character by character.
// Changing the quote changes what must be doubled: an apostrophe in double-quoted text becomes
// two, while a doubled double quote becomes one. Question marks and brackets inside a literal are
// left alone, and neighbouring literals get a space between them.
TEST(JetSql, DoubleQuotedTextBecomesSingleQuoted) {
    struct Case {
        const char* jet;
        const char* standard;
    };
    const Case cases[] = {
        {R"(Insert into VhodMakers (id_vhod,id_makers,date2) values (12,3,"2026-12-22"))",
         "Insert into VhodMakers (id_vhod,id_makers,date2) values (12,3,'2026-12-22')"},
        {R"(SELECT "it's")", "SELECT 'it''s'"},
        {R"(SELECT "say ""hi""")", R"(SELECT 'say "hi"')"},
        {R"(SELECT "")", "SELECT ''"},
        {"SELECT 'a''b', 'c'", "SELECT 'a''b', 'c'"},
        {"SELECT [Data Source] FROM [my table]", "SELECT Data Source FROM my table"},
        {R"(SELECT "[x]", '"y"')", R"(SELECT '[x]', '"y"')"},
        {R"(SELECT "Иванов ?" WHERE a = ?)", "SELECT 'Иванов ?' WHERE a = ?"},
        {"SELECT 1", "SELECT 1"},
        // Run together, they would read as one literal holding a quote.
        {R"(SELECT "a"'b', 'c'"d", "e""f")", R"(SELECT 'a' 'b', 'c' 'd', 'e"f')"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(translateJetStatement(c.jet), c.standard) << c.jet;
}

// Characters are counted from 1, and the opening one is named, not the end of the text: in the
// first case the quote follows ten characters. In the second, the last two apostrophes are a
// doubled one inside the literal, so it is still open.
TEST(JetSql, AnUnclosedRunIsAnErrorNamingWhereItOpened) {
    struct Case {
        const char* jet;
        const char* message;
    };
    const Case cases[] = {
        {R"(values (3,"2026-12-22))", "Syntax error in the statement: unclosed \" at character 11."},
        {"SELECT 'a''", "Syntax error in the statement: unclosed ' at character 8."},
        {"SELECT [name", "Syntax error in the statement: unclosed [ at character 8."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::errorMessage([&] { translateJetStatement(c.jet); }), c.message) << c.jet;
}

} // namespace
} // namespace docreg
