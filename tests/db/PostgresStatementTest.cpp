// What the PostgreSQL engine makes of the store's statements and connection strings before libpq sees them.
#include "db/ConnectionString.h"
#include "db/PostgresParameters.h"
#include "db/PostgresPlaceholders.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace docreg {
namespace {

// Checks the two translations a statement and its connection string go through on the way to
// libpq. The first test turns each question mark into a numbered parameter and checks both the new
// text and the count, with marks inside literals, quoted names, comments and dollar-quoted bodies
// left as they were. The second parses a connection string, maps it to keyword and value pairs,
// and looks for one pair or for its absence. Neither test opens a connection, so a failure here
// lies in the text handling.
TEST(PostgresPlaceholders, NumbersMarksOutsideLiteralsAndComments) {
    struct Case {
        const char* sql;
        const char* expected;
        int count;
    };
    // Numbering counts the question marks alone, so a $1 already in the statement is kept and the
    // first mark becomes $1 as well. A dollar-quoted body ends at its own tag: in the $body$ case
    // the inner $x$ closes nothing. An unclosed literal runs to the end of the text, which leaves
    // its mark unnumbered and the count at 0. In ?2 a space goes in after the number, because $12
    // would mean the twelfth parameter.
    const Case cases[] = {
        {"SELECT 1", "SELECT 1", 0},
        {"UPDATE vhod SET tema = ?, IsDo = ? WHERE number = ? AND descr IS NULL",
         "UPDATE vhod SET tema = $1, IsDo = $2 WHERE number = $3 AND descr IS NULL", 3},
        {"INSERT INTO t (a) VALUES (?)", "INSERT INTO t (a) VALUES ($1)", 1},
        {"SELECT '?', ? FROM t", "SELECT '?', $1 FROM t", 1},
        {"SELECT 'it''s ?' || ?", "SELECT 'it''s ?' || $1", 1},
        {"SELECT \"odd ? name\" FROM t WHERE a = ?", "SELECT \"odd ? name\" FROM t WHERE a = $1", 1},
        {"SELECT ? -- why?\n, ?", "SELECT $1 -- why?\n, $2", 2},
        {"SELECT ? /* why? */ + ?", "SELECT $1 /* why? */ + $2", 2},
        {"SELECT $$a ? b$$, ?", "SELECT $$a ? b$$, $1", 1},
        {"SELECT $body$ ? $x$ ? $body$ || ?", "SELECT $body$ ? $x$ ? $body$ || $1", 1},
        {"SELECT $1, ?", "SELECT $1, $1", 1},
        {"SELECT a$b, ?", "SELECT a$b, $1", 1},
        {"SELECT 'unclosed ?", "SELECT 'unclosed ?", 0},
        {"SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?", "SELECT $1, $2, $3, $4, $5, $6, $7, $8, $9, $10", 10},
        {"SELECT 'Иванов ?', ?", "SELECT 'Иванов ?', $1", 1},
        {"SELECT ?2, ?", "SELECT $1 2, $2", 2},
    };
    for (const Case& c : cases) {
        // Each case is numbered by a call of its own, so its count starts again from 1.
        NumberedStatement statement = numberPlaceholders(c.sql);
        EXPECT_EQ(statement.text, c.expected) << c.sql;
        EXPECT_EQ(statement.parameterCount, c.count) << c.sql;
    }
}

using Parameters = std::vector<std::pair<std::string, std::string>>;

// Keeps the pairs as a list, not a map, so that a keyword given twice stays visible to the check
// at the end of the test.
Parameters parametersOf(const std::string& connectionString) {
    return libpqParameters(ConnectionString::parse(connectionString));
}

TEST(PostgresParameters, ConnectionStringKeysBecomeLibpqKeywords) {
    using ::testing::Contains;
    using ::testing::Not;
    using ::testing::Pair;
    struct Case {
        const char* connectionString;
        const char* keyword;
        const char* value; ///< nullptr: the keyword is left to libpq
    };
    // Where Data Source and Server are both given, Data Source wins. An empty password, quoted or
    // not, leaves the keyword out altogether. The session attribute appears for a list of hosts
    // and not for a single one. Timeouts are written in seconds but reach the options in
    // milliseconds: Command Timeout=7 gives statement_timeout=7000, and without the keys the
    // options carry 5000 for locks and 0 for statements.
    const Case cases[] = {
        {"Provider=PostgreSQL;Data Source=db.office.lan", "host", "db.office.lan"},
        {"Provider=PostgreSQL;Server=10.0.0.5", "host", "10.0.0.5"},
        {"Provider=PostgreSQL;Host=/run/postgresql", "host", "/run/postgresql"},
        {"Provider=PostgreSQL;Data Source=a;Server=b", "host", "a"},
        {"Provider=PostgreSQL", "host", nullptr},
        {"Provider=PostgreSQL;Port=5433", "port", "5433"},
        {"Provider=PostgreSQL;Initial Catalog=docreg", "dbname", "docreg"},
        {"Provider=PostgreSQL;Database=docreg", "dbname", "docreg"},
        {"Provider=PostgreSQL;Database=host=evil", "dbname", "host=evil"},
        {"Provider=PostgreSQL;User ID=clerk", "user", "clerk"},
        {"Provider=PostgreSQL;Password=\"a;b c\"", "password", "a;b c"},
        {"Provider=PostgreSQL;Password=\"\"", "password", nullptr},
        {"Provider=PostgreSQL;Password=", "password", nullptr},
        {"Provider=PostgreSQL;SSL Mode=Require", "sslmode", "require"},
        {"Provider=PostgreSQL;SSL Mode=VerifyFull", "sslmode", "verify-full"},
        {"Provider=PostgreSQL;SSL Mode=verify-ca", "sslmode", "verify-ca"},
        {"Provider=PostgreSQL;SSL Mode=disable", "sslmode", "disable"},
        {"Provider=PostgreSQL", "sslmode", nullptr},
        {"Provider=PostgreSQL;Timeout=3", "connect_timeout", "3"},
        {"Provider=PostgreSQL", "connect_timeout", "15"},
        {"Provider=PostgreSQL", "client_encoding", "UTF8"},
        {"Provider=PostgreSQL;Mode=Share Deny None", "mode", nullptr},
        {"Provider=PostgreSQL;Server=db1,db2;Port=5432,5433", "host", "db1,db2"},
        {"Provider=PostgreSQL;Server=db1,db2", "target_session_attrs", "read-write"},
        {"Provider=PostgreSQL;Server=db1", "target_session_attrs", nullptr},
        {"Provider=PostgreSQL", "tcp_user_timeout", "25000"},
        {"Provider=PostgreSQL", "keepalives", "1"},
        {"Provider=PostgreSQL", "options", "-c DateStyle=ISO,YMD -c lock_timeout=5000 -c statement_timeout=0"},
        {"Provider=PostgreSQL;Command Timeout=7;Lock Timeout=2", "options",
         "-c DateStyle=ISO,YMD -c lock_timeout=2000 -c statement_timeout=7000"},
    };
    for (const Case& c : cases) {
        Parameters parameters = parametersOf(c.connectionString);
        // A null value demands that the keyword be absent under whatever value, so a keyword
        // passed with an empty string would fail too. Contains is satisfied by one match among
        // several, which is why duplicates need the separate check below.
        if (c.value)
            EXPECT_THAT(parameters, Contains(Pair(c.keyword, c.value))) << c.connectionString;
        else
            EXPECT_THAT(parameters, Not(Contains(Pair(c.keyword, ::testing::_)))) << c.connectionString;
    }
    // Each keyword once, so that libpq never has two values to choose from.
    Parameters all =
        parametersOf("Provider=PostgreSQL;Server=s;Port=1;Database=d;User ID=u;Password=p;SSL Mode=require;"
                     "Timeout=2");
    std::vector<std::string> keywords;
    for (const auto& [keyword, value] : all)
        keywords.push_back(keyword);
    // Sorting brings equal keywords side by side, since adjacent_find compares neighbours only.
    std::sort(keywords.begin(), keywords.end());
    EXPECT_EQ(std::adjacent_find(keywords.begin(), keywords.end()), keywords.end());
}

} // namespace
} // namespace docreg
