// How a locate's text matches a field's values, by the field's kind.
#include "dataset/LocateMatch.h"

#include <gtest/gtest.h>

namespace docreg {
namespace {

// Builds a LocateMatch from a field, a search text and options, then asks it about single values.
// The field's kind decides how the text is read: as a number, a flag, a date or plain text. A text
// that can't be read as the field's kind yields no match object at all, which is a different
// result from a match object that rejects a value.
TEST(LocateMatchTest, MatchesByTheFieldsKind) {
    const FieldDef counter = FieldDef::column("number", FieldKind::Counter);
    const FieldDef flag = FieldDef::column("IsDo", FieldKind::Boolean);
    const FieldDef date = FieldDef::column("date2", FieldKind::DateTime);
    const FieldDef text = FieldDef::column("tema", FieldKind::Text, 50);
    const FieldDef numberLookup = FieldDef::lookupField("Number2_isx", FieldKind::Integer, 0, {});
    // The defaults ignore case but require the whole text: "ВТОРОЙ" finds "Второй", "Втор" does
    // not.
    const LocateOptions exact{};
    const LocateOptions prefix{.caseInsensitive = true, .partialKey = true};
    const LocateOptions caseSensitive{.caseInsensitive = false, .partialKey = false};
    struct Case {
        const FieldDef& field;
        const char* text;
        LocateOptions options;
        Value value;
        bool matches;
    };
    // A counter compares with integers, so the text value "12" is no match for 12. NULL counts as
    // false for a flag, yet an empty search text doesn't match a NULL text field. A date without a
    // time equals the same day at 00:00:00.
    const Case cases[] = {
        {counter, "12", exact, Value::integer(12), true},
        {counter, "12", exact, Value::integer(121), false},
        {counter, "12", exact, Value::text("12"), false},
        {numberLookup, "2", exact, Value::integer(2), true},
        {flag, "true", exact, Value::integer(1), true},
        {flag, "0", exact, Value(), true},
        {flag, "False", exact, Value::integer(1), false},
        {date, "2026-01-11", exact, Value::text("2026-01-11 00:00:00"), true},
        {date, "2026-01-11", exact, Value::text("2026-01-12"), false},
        {text, "ВТОРОЙ", exact, Value::text("Второй"), true},
        {text, "ВТОРОЙ", caseSensitive, Value::text("Второй"), false},
        {text, "Втор", exact, Value::text("Второй"), false},
        {text, "втор", prefix, Value::text("Второй"), true},
        {text, "", exact, Value(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.name + " '" + c.text + "'");
        auto match = LocateMatch::of(c.field, c.text, c.options);
        // Must stop the test on failure, because the next line dereferences the optional.
        ASSERT_TRUE(match.has_value());
        EXPECT_EQ(match->matches(c.value), c.matches);
    }
}

TEST(LocateMatchTest, ANumberFieldCannotMatchTextThatIsNoNumber) {
    // The number must fill the whole text: a leading space or a decimal part is refused, even
    // where the value would be whole, as in "2.0".
    for (const char* text : {"", "abc", " 2", "2.0"})
        EXPECT_FALSE(LocateMatch::of(FieldDef::column("number", FieldKind::Counter), text, {}).has_value()) << text;
    EXPECT_FALSE(LocateMatch::of(FieldDef::column("IsDo", FieldKind::Boolean), "maybe", {}).has_value());
    // Flag words are turned into the stored integer form, so "yes" becomes 1.
    EXPECT_EQ(LocateMatch::of(FieldDef::column("IsDo", FieldKind::Boolean), "yes", {})->integer(), 1);
}

} // namespace
} // namespace docreg
