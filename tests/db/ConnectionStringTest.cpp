// Connection strings: the default string to the character, parsing, and engine selection.
#include "db/ConnectionString.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseError.h"

#include <gtest/gtest.h>

namespace docreg {
namespace {

// Covers the life of a connection string: its default text, its parsing into ordered pairs, the
// choice of an engine and the removal of passwords from text that is shown or stored. Parsing
// underlies the rest, since hiding passwords and writing a string back both start from its pairs.
// The openConnection tests use strings that must fail and look only at the message, so no server
// or file is needed. The last test closes the circle by parsing what was written and comparing the
// pairs.
TEST(DefaultConnectionString, IsTheNineteenPairsInOrder) {
    const std::string expected =
        "Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";User ID=Admin;Data Source=docs.mdb;Mode=Share Deny None;"
        "Extended Properties=\"\";Jet OLEDB:System database=\"\";Jet OLEDB:Registry Path=\"\";"
        "Jet OLEDB:Database Password=\"\";Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1;"
        "Jet OLEDB:Global Partial Bulk Ops=2;Jet OLEDB:Global Bulk Transactions=1;"
        "Jet OLEDB:New Database Password=\"\";Jet OLEDB:Create System Database=False;"
        "Jet OLEDB:Encrypt Database=False;Jet OLEDB:Don't Copy Locale on Compact=False;"
        "Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False";
    EXPECT_EQ(defaultConnectionString(), expected);

    auto parsed = ConnectionString::parse(defaultConnectionString());
    // A key with an empty quoted value still counts as a pair; dropping those would leave fewer
    // than nineteen.
    ASSERT_EQ(parsed.pairs().size(), 19u);
    EXPECT_EQ(parsed.pairs()[0], std::make_pair(std::string("Provider"), std::string("Microsoft.Jet.OLEDB.4.0")));
    EXPECT_EQ(parsed.pairs()[1], std::make_pair(std::string("Password"), std::string()));
    EXPECT_EQ(parsed.pairs()[18], std::make_pair(std::string("Jet OLEDB:SFP"), std::string("False")));
    // Keys are looked up without regard to case, though the pairs keep the spelling they were
    // given.
    EXPECT_EQ(parsed.value("data source"), "docs.mdb");
    EXPECT_EQ(parsed.value("MODE"), "Share Deny None");
}

// Only the first equals sign parts key from value, so A=x=y gives x=y. Inside quotes a semicolon
// is plain text and a doubled quote stands for one. Of two equal keys the first wins, which lets a
// caller override a setting by putting its own in front.
TEST(ConnectionStringParse, ValuesAndQuoting) {
    struct Case {
        const char* text;
        const char* key;
        // No value means that the key is missing, which is not the same as a key with an empty
        // value.
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"A=1;B=2", "b", "2"},
        {"A=1;B=2;", "B", "2"},
        {" Key = spaced value ;", "key", "spaced value"},
        {"Password=\"\";X=1", "password", ""},
        {"Password=\"a;b\"\"c\";X=1", "Password", "a;b\"c"},
        {"Data Source='my ''file''.db'", "Data Source", "my 'file'.db"},
        {"A=1;A=2", "A", "1"},
        {"A=1", "missing", std::nullopt},
        {"A=x=y", "A", "x=y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectionString::parse(c.text).value(c.key), c.value) << c.text;
}

// In turn: a part without an equals sign, a quote never closed, and text after a closing quote.
TEST(ConnectionStringParse, MalformedTextIsAnError) {
    for (const char* text : {"A=1;junk", "A=\"unclosed", "A=\"x\"trailing"})
        EXPECT_THROW(ConnectionString::parse(text), DatabaseError) << text;
}

TEST(ConnectionStringParse, ErrorsDoNotQuoteValues) {
    try {
        // The unquoted semicolon ends the password at "secret" and leaves "word" as a part without
        // an equals sign. That part is the tail of a password, so the error must not quote it.
        ConnectionString::parse("Password=secret;word");
        FAIL() << "expected an error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()).find("word"), std::string::npos) << e.what();
    }
}

TEST(OpenConnection, UnknownProviderIsNamed) {
    try {
        openConnection("Provider=SQLOLEDB;Data Source=x");
        FAIL() << "expected an error";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("SQLOLEDB"), std::string::npos) << e.what();
    }
}

TEST(OpenConnection, PasswordNeverInTheMessage) {
    try {
        // The password also stands in the file name, so leaving out the Password pair is not
        // enough; the rest of the path must still be there to tell which file failed.
        openConnection("Provider=Microsoft.Jet.OLEDB.4.0;Password=hunter2;Data Source=/nonexistent/hunter2.mdb");
        FAIL() << "expected an error";
    } catch (const DatabaseError& e) {
        std::string message = e.what();
        EXPECT_EQ(message.find("hunter2"), std::string::npos) << message;
        EXPECT_NE(message.find("/nonexistent/"), std::string::npos) << message;
    }
}

// Matches are found in the original message and joined where they touch or overlap. In "abcd" the
// passwords abc and bcd cover the whole word and give one mark, where replacing abc first would
// leave "***d". An empty password matches nothing, and a string that cannot be parsed leaves the
// message as it is.
TEST(HidePasswords, EveryPasswordOfTheStringIsHiddenWhereverItStands) {
    struct Case {
        const char* message;
        const char* connectionString;
        const char* hidden;
    };
    const Case cases[] = {
        {"cannot open /srv/hunter2/docs.mdb as user hunter2", "Password=hunter2;Data Source=/srv",
         "cannot open /srv/***/docs.mdb as user ***"},
        {"a: s3cret b: other", "Password=s3cret;Jet OLEDB:Database Password=other", "a: *** b: ***"},
        {"overlap abcd", "Password=abc;New Password=bcd", "overlap ***"},
        {"twice aaaa", "Password=aa", "twice ***"},
        {"a star * stays", "Password=\"\";User ID=*", "a star * stays"},
        {"no password here", "Password=absent", "no password here"},
        {"unparsable keeps its message", "Password=\"unclosed", "unparsable keeps its message"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hidePasswords(c.message, c.connectionString), c.hidden) << c.connectionString;
}

// Hiding one password after another used to search the "***" of the ones before: with a "*" password behind each
// of many keys, the message tripled per key and start-up hung.
TEST(HidePasswords, ManyPasswordKeysKeepTheMessageItsSize) {
    std::string connectionString = "Provider=PostgreSQL;Password=x";
    for (int key = 0; key < 40; ++key)
        connectionString += ";Password" + std::to_string(key) + "=*";
    std::string message = "connection to server failed: password x * is wrong";
    std::string hidden = hidePasswords(message, connectionString);
    // The two marks stay apart because a space lies between the matches, and the forty equal
    // passwords give one mark, not forty.
    EXPECT_EQ(hidden, "connection to server failed: password *** *** is wrong");
}

/// Written back without its passwords, a string reads as the same pairs less those, whatever its values hold.
TEST(ConnectionStringText, WithoutPasswordsReadsBackAsTheOtherPairs) {
    struct Case {
        const char* given;
        const char* written;
    };
    // A value is quoted only when it needs it: for a semicolon, a quote or spaces at its ends. The
    // spaces around an unquoted db were dropped in parsing, so it is written bare.
    const Case cases[] = {
        {"Provider=PostgreSQL;Password=s3cret;Database=docreg", "Provider=PostgreSQL;Database=docreg"},
        {"Data Source=\"a;b\";Jet OLEDB:Database Password=x", "Data Source='a;b'"},
        {"User ID='o''brien'; Server= db ", "User ID='o''brien';Server=db"},
        {"Database=\" padded \";PASSWORD=\"\"", "Database=' padded '"},
    };
    for (const Case& c : cases) {
        const ConnectionString given = ConnectionString::parse(c.given);
        std::string written = given.textWithoutPasswords();
        EXPECT_EQ(written, c.written) << c.given;
        std::vector<std::pair<std::string, std::string>> others;
        for (const auto& pair : given.pairs())
            if (!isPasswordKey(pair.first))
                others.push_back(pair);
        // The pairs are compared as lists, so their order and the spelling of the keys must
        // survive as well.
        EXPECT_EQ(ConnectionString::parse(written).pairs(), others) << c.given;
    }
}

} // namespace
} // namespace docreg
