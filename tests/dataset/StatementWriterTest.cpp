// The statements a dataset sends, composed without a database: every value bound, updates found by the values read.
#include "dataset/StatementWriter.h"
#include "db/DatabaseError.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace docreg {
namespace {

// Fixes the SQL text and the bound parameters of each statement one shared writer composes for the
// table vhod. The writer knows the columns in order and the key column, and the rows handed to
// update and insert line up with those columns by position. Selects and updates run as tables of
// cases through one loop, while insert and delete are written out singly. Whole strings are
// compared, so a change in spacing, column order or sort order fails a test even where the
// database would see no difference.
const StatementWriter kDocuments("vhod", {"number", "tema", "descr", "IsDo"}, "number");

// Counts each question mark in the text, one inside a quoted literal too. That serves here because
// values are bound and the expected statements hold no literals.
size_t marks(const Statement& statement) {
    return static_cast<size_t>(std::count(statement.sql.begin(), statement.sql.end(), '?'));
}

// Parameters must follow the order of the marks. In the last case the key 5 comes before the
// master value 7, because the IN list stands before the id_source condition.
TEST(StatementWriterTest, Selects) {
    struct Case {
        const char* name;
        Statement statement;
        std::string sql;
        std::vector<Value> parameters;
    };
    const Case cases[] = {
        {"all rows", kDocuments.selectAll(), "SELECT number, tema, descr, IsDo FROM vhod ORDER BY number", {}},
        {"rows of a master row",
         kDocuments.selectLinked("id_source", Value::integer(7)),
         "SELECT number, tema, descr, IsDo FROM vhod WHERE id_source = ? ORDER BY id_source, number",
         {Value::integer(7)}},
        {"one row by key",
         kDocuments.selectByKey(12),
         "SELECT number, tema, descr, IsDo FROM vhod WHERE number = ?",
         {Value::integer(12)}},
        {"rows by key",
         kDocuments.selectKeys({3, 12}),
         "SELECT number, tema, descr, IsDo FROM vhod WHERE number IN (?, ?) ORDER BY number",
         {Value::integer(3), Value::integer(12)}},
        {"rows by key of a master row",
         kDocuments.selectKeys({5}, "id_source", Value::integer(7)),
         "SELECT number, tema, descr, IsDo FROM vhod WHERE number IN (?) AND id_source = ? ORDER BY number",
         {Value::integer(5), Value::integer(7)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.statement.sql, c.sql);
        EXPECT_EQ(c.statement.parameters, c.parameters);
    }
}

// Parameters run in three groups: the new values of SET, the key, then the old values looked for.
// When descr goes from NULL to text and IsDo from 0 to 1, they are the text, 1, 12 and 0: the old
// NULL is written as IS NULL and takes no parameter. The old values make the update miss a row
// that someone else has changed since it was read.
TEST(StatementWriterTest, UpdateSetsOnlyChangedColumnsOfTheRowAsItWasRead) {
    const Value key = Value::integer(12);
    struct Case {
        const char* name;
        std::vector<Value> original;
        std::vector<Value> changed;
        std::string sql;
        std::vector<Value> parameters;
        // One flag per column, by position. The empty default means that no column is overwritten,
        // so each changed column is also looked for by its old value.
        std::vector<bool> overwritten = {};
    };
    const Case cases[] = {
        {"one column",
         {key, Value::text("Старая"), Value(), Value::integer(0)},
         {key, Value::text("Новая"), Value(), Value::integer(0)},
         "UPDATE vhod SET tema = ? WHERE number = ? AND tema = ?",
         {Value::text("Новая"), key, Value::text("Старая")}},
        {"a column read as NULL is found as NULL",
         {key, Value::text("Тема"), Value(), Value::integer(0)},
         {key, Value::text("Тема"), Value::text("Содержание"), Value::integer(1)},
         "UPDATE vhod SET descr = ?, IsDo = ? WHERE number = ? AND descr IS NULL AND IsDo = ?",
         {Value::text("Содержание"), Value::integer(1), key, Value::integer(0)}},
        {"a column cleared",
         {key, Value::text("Тема"), Value::text("Содержание"), Value()},
         {key, Value::text("Тема"), Value(), Value()},
         "UPDATE vhod SET descr = ? WHERE number = ? AND descr = ?",
         {Value(), key, Value::text("Содержание")}},
        {"an overwritten column is set even unchanged and is not looked for",
         {key, Value::text("Старая"), Value(), Value::integer(1)},
         {key, Value::text("Новая"), Value(), Value::integer(1)},
         "UPDATE vhod SET tema = ?, IsDo = ? WHERE number = ? AND tema = ?",
         {Value::text("Новая"), Value::integer(1), key, Value::text("Старая")},
         {false, false, false, true}},
        {"only an overwritten column",
         {key, Value::text("Тема"), Value(), Value::integer(0)},
         {key, Value::text("Тема"), Value(), Value::integer(1)},
         "UPDATE vhod SET IsDo = ? WHERE number = ?",
         {Value::integer(1), key},
         {false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto update = kDocuments.update(key, c.original, c.changed, c.overwritten);
        ASSERT_TRUE(update.has_value());
        EXPECT_EQ(update->sql, c.sql);
        EXPECT_EQ(update->parameters, c.parameters);
        // An IS NULL condition that still added a parameter would shift the values behind it, so
        // the marks are counted apart from the text.
        EXPECT_EQ(marks(*update), update->parameters.size());
    }
    const std::vector<Value> row = {key, Value::text("Тема"), Value(), Value::integer(1)};
    EXPECT_FALSE(kDocuments.update(key, row, row).has_value()) << "nothing changed, nothing to send";
    // One value for four columns cannot be matched by position, so the call throws instead of
    // treating the rest as unchanged.
    EXPECT_THROW(kDocuments.update(key, row, {key}), DatabaseError);
}

TEST(StatementWriterTest, InsertWritesTheColumnsGivenAndDelete) {
    // An absent value leaves its column out of the statement, which differs from an empty Value,
    // the one that stands for NULL.
    Statement some = kDocuments.insert({std::nullopt, Value::text("Новый"), std::nullopt, Value::integer(0)});
    EXPECT_EQ(some.sql, "INSERT INTO vhod (tema, IsDo) VALUES (?, ?)");
    EXPECT_EQ(some.parameters, (std::vector<Value>{Value::text("Новый"), Value::integer(0)}));
    // With no column given, a column list would be empty and not valid SQL, hence the DEFAULT
    // VALUES form.
    Statement none = kDocuments.insert({std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(none.sql, "INSERT INTO vhod DEFAULT VALUES");
    EXPECT_TRUE(none.parameters.empty());
    EXPECT_THROW(kDocuments.insert({Value()}), DatabaseError);

    Statement remove = kDocuments.remove(Value::integer(12));
    EXPECT_EQ(remove.sql, "DELETE FROM vhod WHERE number = ?");
    EXPECT_EQ(remove.parameters, std::vector<Value>{Value::integer(12)});
}

} // namespace
} // namespace docreg
