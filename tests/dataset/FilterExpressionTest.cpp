// Filter texts: what passes, and which texts are refused.
#include "dataset/FilterExpression.h"
#include "db/DatabaseError.h"
#include "db/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace docreg {
namespace {

// Runs filter texts against one fixed in-memory row and checks the outcome, the fields read, and
// the refusals. A text goes through parsed(), which resolves its field names to positions in a
// shared name list; matches() then evaluates the parsed expression by turning those positions back
// into values of kRow, and fieldsRead() turns them back into names. Both directions depend on that
// one list keeping its order. Refusals are expected as DatabaseError, whether parsing or
// evaluation raises it.
struct FakeField {
    FieldKind kind;
    Value value;
};

/// One row: IsDo NULL (reads false), number 12, tema "Счёт", date_priem 2026-03-05.
const std::map<std::string, FakeField> kRow = {
    {"IsDo", {FieldKind::Boolean, Value()}},
    {"number", {FieldKind::Counter, Value::integer(12)}},
    {"tema", {FieldKind::Text, Value::text("Счёт")}},
    {"date_priem", {FieldKind::DateTime, Value::text("2026-03-05")}},
    {"descr", {FieldKind::Memo, Value()}},
};

// Positions follow the map's key order, where capitals sort before small letters: IsDo 0,
// date_priem 1, descr 2, number 3, tema 4.
std::vector<std::string> fieldOrder() {
    std::vector<std::string> names;
    for (const auto& entry : kRow)
        names.push_back(entry.first);
    return names;
}

// Built on first use and then kept, so a position handed out while parsing still names the same
// field during evaluation.
const std::vector<std::string>& fieldNames() {
    static const std::vector<std::string> names = fieldOrder();
    return names;
}

FilterExpression parsed(const std::string& text) {
    const std::vector<std::string>& names = fieldNames();
    // The name is matched without regard to case, so [IsDO] and [isdo] both resolve to position 0;
    // nullopt tells the parser that no such field exists, as for [Missing].
    return FilterExpression::parse(text, [&](std::string_view name) -> std::optional<FilterExpression::FieldRef> {
        for (size_t i = 0; i < names.size(); ++i)
            if (equalsIgnoreCase(names[i], name))
                return FilterExpression::FieldRef{static_cast<int>(i), kRow.at(names[i]).kind};
        return std::nullopt;
    });
}

bool matches(const std::string& text) {
    return parsed(text).matches([&](int field) { return kRow.at(fieldNames()[field]).value; });
}

/// The names of the fields a filter text reads, sorted.
std::vector<std::string> fieldsRead(const std::string& text) {
    std::vector<std::string> names;
    for (int field : parsed(text).fieldIndexes())
        names.push_back(fieldNames()[field]);
    // Sorted so that expectations don't depend on the order of fieldIndexes(). Duplicates are
    // kept, so a field reported twice would fail the comparison.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FilterExpression, Evaluation) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Each text is evaluated against kRow. NULL behaves differently by kind: IsDo reads as false
    // and so equals 0, while a comparison with the NULL memo descr fails even against ''. NOT
    // covers the whole comparison after it: number = 12 holds, so NOT number = 12 is false. In the
    // tema cases ё and е count as different letters, although case is ignored.
    const Case cases[] = {
        {"[IsDO] = false", true}, // NULL reads as false
        {"[IsDo] = true", false},
        {"IsDo = FALSE", true},
        {"[isdo] <> true", true},
        {"[IsDo] = 0", true},
        {"number = 12", true},
        {"number = 13", false},
        {"[number] > 11 AND [number] < 13", true},
        {"number >= 12 and number <= 12", true},
        {"number < 12 OR number > 12", false},
        {"NOT number = 12", false},
        {"(number = 1 OR number = 12) AND IsDo = false", true},
        {"number = 1 OR number = 12 AND IsDo = true", false},
        {"tema = 'счёт'", true}, // text compares without regard to case
        {"tema = \"СЧЁТ\"", true},
        {"tema <> 'Счет'", true},
        {"'Счёт' = tema", true},
        {"date_priem = '2026-03-05'", true},
        {"date_priem > '2026-03-05 10:00'", false},
        {"date_priem < '2026-12-01'", true},
        {"descr IS NULL", true},
        {"descr IS NOT NULL", false},
        {"descr = ''", false}, // a comparison with NULL is false
        {"number != 12", false},
        {"number = -12", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(c.text), c.expected) << c.text;
}

TEST(FilterExpression, TellsWhichFieldsItReads) {
    // The expected spelling is that of kRow, not of the filter text.
    EXPECT_EQ(fieldsRead("[IsDO] = false"), std::vector<std::string>{"IsDo"});
    // number occurs twice in the text but must be reported once.
    EXPECT_EQ(fieldsRead("NOT (number = 1 OR tema = 'a') AND [isdo] = true AND number < 9"),
              (std::vector<std::string>{"IsDo", "number", "tema"}));
    EXPECT_EQ(fieldsRead("'Счёт' = tema"), std::vector<std::string>{"tema"});
}

TEST(FilterExpression, MalformedTextsAreClearErrors) {
    // Besides broken syntax, the list holds an unknown field, literals that don't fit their
    // field's kind, and a comparison that names no field at all.
    const char* texts[] = {
        "",
        "[IsDO] =",
        "[IsDO] false",
        "[IsDO = false",
        "(number = 1",
        "number = 1)",
        "number = 1 AND",
        "[Missing] = 1",
        "number = 'abc'",
        "IsDo = 'maybe'",
        "tema = true",
        "date_priem = 'not a date'",
        "1 = 1",
        "tema = 'unclosed",
        "number = 1 # 2",
    };
    for (const char* text : texts) {
        try {
            matches(text);
            // Records a failure without leaving the test, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("filter"), std::string::npos) << e.what();
        }
    }
}

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Each of these used to overflow the stack: the parser and the evaluation recursed once per bracket, NOT or term.
TEST(FilterExpression, NestingIsBoundedAndLongChainsStayFlat) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<bool> passes; ///< nothing: refused for its depth
    };
    // The limit is tested from both sides: 100 levels pass and 101 are refused. In the long chains
    // the last term decides: 50,000 false OR terms followed by a true one give true, and 50,000
    // true AND terms followed by a false one give false.
    const Case cases[] = {
        {"100 brackets", repeated("(", 100) + "number = 12" + repeated(")", 100), true},
        {"100 NOTs", repeated("NOT ", 100) + "number = 12", true},
        {"101 brackets", repeated("(", 101) + "number = 12" + repeated(")", 101), std::nullopt},
        {"50,000 brackets", repeated("(", 50000) + "number = 12" + repeated(")", 50000), std::nullopt},
        {"200,000 NOTs", repeated("NOT ", 200000) + "number = 12", std::nullopt},
        {"50,000 OR terms", repeated("number = 1 OR ", 50000) + "number = 12", true},
        {"50,000 AND terms", repeated("number = 12 AND ", 50000) + "number = 13", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Asks whether an outcome is expected at all, not whether it is true; the AND chain holds
        // false and still takes this branch.
        if (c.passes) {
            EXPECT_EQ(matches(c.text), *c.passes);
            continue;
        }
        try {
            matches(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const DatabaseError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("brackets and NOT nest deeper than 100 levels at character "), std::string::npos)
                << message;
            // The longest refused text runs to over 800,000 characters, so a message quoting it
            // whole would break this bound.
            EXPECT_LT(message.size(), 400u) << "the message quotes the start of the filter, not all of it";
        }
    }
}

} // namespace
} // namespace docreg
