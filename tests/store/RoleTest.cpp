// The roles on a server, as direct SQL of a user given each: every statement a role may not run is refused by the
// server itself, every one it may run works, and the history records the user who wrote.
#include "store/ServerRights.h"

#include "db/ConnectionFactory.h"
#include "db/DatabaseError.h"
#include "store/NumberingRules.h"
#include "store/NumberingSchema.h"
#include "store/Schema.h"
#include "tests/common/DocumentDatabase.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;

// Fixture that gives each test its own Postgres database, an owner connection and one login user
// per role. Tests open a desk as one of these users, run plain SQL through it and compare what the
// server allowed with what the role should allow, while the owner connection sets things up and
// reads the results back. The users outlive the database connections, so the fixture drops them
// itself.
class RoleTest : public PostgresOnlyTest {
protected:
    void SetUp() override {
        PostgresOnlyTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it is checked again here
        // before anything connects.
        if (IsSkipped())
            return;
        database = std::make_unique<DocumentDatabase>(Engine::Postgres);
        owner = database->connect();
        // Postgres users belong to the whole server, not to one database. The database's name as a
        // prefix keeps the users of different test databases apart.
        std::string name = firstColumn(*owner, "SELECT current_database()::text").at(0);
        // This order fixes the positions the tests rely on: users[0] is the clerk, users[1] the
        // reader, users[2] the administrator.
        for (Role role : {Role::Clerk, Role::Reader, Role::Admin}) {
            std::string user = name + "_u_" + roleWord(role);
            owner->execute("CREATE ROLE " + user + " LOGIN");
            // Noted before the grant, so that TearDown drops the user even when grantRole throws.
            users.push_back(user);
            grantRole(*owner, user, role);
        }
    }

    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when there may be no owner
        // connection.
        if (!owner)
            return;
        for (const std::string& user : users)
            owner->execute("DROP ROLE IF EXISTS " + user);
    }

    /// A desk of `user`: the test server's connection string with that user.
    std::unique_ptr<Connection> connectAs(const std::string& user) {
        std::string text = database->connectionString();
        // The 8 is the length of "User ID=", so start is the first character of the value. In
        // "User ID=own;Database=x" start is 8 and the semicolon is at 11, so 3 characters are
        // replaced. The connection string must hold this field; a value that ends the string
        // without a semicolon is replaced up to the end.
        size_t start = text.find("User ID=") + 8;
        text.replace(start, text.find(';', start) - start, user);
        return openConnection(text);
    }

    /// Whether the server runs `sql` for `connection`'s user; undone either way. A refusal must be for a right.
    bool runs(Connection& connection, const std::string& sql) {
        // Postgres can roll back DROP and ALTER too, so a case that succeeds leaves the tables for
        // the next one. After a refusal the rollback is needed as well, since the server accepts
        // nothing more in a failed transaction.
        connection.beginTransaction();
        try {
            connection.execute(sql);
            connection.rollback();
            return true;
        } catch (const DatabaseError& e) {
            connection.rollback();
            // A missing privilege gives the first text, a statement kept for the table's owner the
            // second. Any other error, such as a misspelled column, fails the test instead of
            // passing as a refusal.
            EXPECT_THAT(std::string(e.what()),
                        ::testing::AnyOf(HasSubstr("permission denied"), HasSubstr("must be owner")))
                << sql;
            return false;
        }
    }

    /// A statement and whether each role may run it.
    struct Case {
        std::string sql;
        bool clerk, reader, admin;
    };

    /// Runs every case as each role's user, and expects the server to run or refuse it as the case says.
    void expectRights(const std::vector<Case>& cases) {
        // One connection per role serves all the cases, which works because runs() ends its
        // transaction on both paths.
        auto clerk = connectAs(users[0]);
        auto reader = connectAs(users[1]);
        auto admin = connectAs(users[2]);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql);
            EXPECT_EQ(runs(*clerk, c.sql), c.clerk) << "clerk";
            EXPECT_EQ(runs(*reader, c.sql), c.reader) << "reader";
            EXPECT_EQ(runs(*admin, c.sql), c.admin) << "admin";
        }
    }

    // Declared before owner, so the connection is destroyed before the database it is open to.
    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> owner;
    std::vector<std::string> users; ///< clerk, reader, admin
};

TEST_F(RoleTest, TheServerRefusesEveryStatementARoleMayNotRunAndRunsTheOthers) {
    if (IsSkipped())
        return;
    std::vector<Case> cases;
    for (const TableDef& table : documentSchema()) {
        // The numbering's rules and counters have rights of their own (the test below).
        if (table.name == kNumberingTable || table.name == kNumberingCounterTable)
            continue;
        bool list = table.fieldsFromDatabase;
        // Setting a column to itself needs the UPDATE right but no value that suits the column's
        // type.
        const std::string& column = table.columns.at(1).name;
        cases.push_back({"SELECT count(*) FROM " + table.name, true, true, true});
        cases.push_back({"INSERT INTO " + table.name + " DEFAULT VALUES", true, false, true});
        // A clerk adds reference entries, but neither renames nor deletes them.
        cases.push_back({"UPDATE " + table.name + " SET " + column + " = " + column, !list, false, true});
        cases.push_back({"DELETE FROM " + table.name + " WHERE number = 1", !list, false, true});
        // FOR UPDATE needs more than the SELECT right, so the reader is refused here though a
        // plain SELECT works.
        cases.push_back({"SELECT number FROM " + table.name + " WHERE number = 1 FOR UPDATE", !list, false, true});
        cases.push_back({"ALTER TABLE " + table.name + " ADD COLUMN extra integer", false, false, false});
        cases.push_back({"DROP TABLE " + table.name + " CASCADE", false, false, false});
    }
    // A clerk's edit of a document still adds a history row, yet the clerk's own INSERT into the
    // history is refused.
    const Case others[] = {
        {"SELECT count(*) FROM doc_history", true, true, true},
        {"UPDATE doc_history SET new_value = 'x'", false, false, true},
        {"DELETE FROM doc_history", false, false, true},
        {"INSERT INTO doc_history (table_name, row_key, change_kind) VALUES ('vhod', 1, 'U')", false, false, true},
        {"TRUNCATE doc_history", false, false, true},
        {"DROP TRIGGER doc_history_vhod ON vhod", false, false, false},
        {"CREATE TABLE extra (a integer)", false, false, false},
        {"UPDATE schema_version SET version = 1", false, false, true},
        {"DELETE FROM change_log", false, false, true},
        {"UPDATE change_log_state SET trimmed_seq = 0", false, false, true},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    expectRights(cases);
}

TEST_F(RoleTest, AClerksDocumentIsNumberedByTheRuleOnlyAnAdministratorSets) {
    if (IsSkipped())
        return;
    // With 7 as the number to start from, the first document inserted gets "Вх-7".
    writeNumberingRule(*owner, "vhod", {"Вх-{N}", false, 7}, 2026);
    auto clerk = connectAs(users[0]);
    clerk->execute("INSERT INTO vhod (tema) VALUES ('Письмо')");
    EXPECT_EQ(firstColumn(*owner, "SELECT reg_index FROM vhod WHERE tema = 'Письмо'").at(0), "Вх-7");
    expectRights({
        {"SELECT count(*) FROM numbering", true, true, true},
        {"UPDATE numbering SET template = template", false, false, true},
        {"DELETE FROM numbering", false, false, true},
        // The numbering's trigger counts on with the rights of the clerk who inserts.
        {"UPDATE numbering_counter SET last_value = last_value", true, false, true},
        {"DELETE FROM numbering_counter", false, false, true},
    });
}

TEST_F(RoleTest, TheHistoryNamesTheServersUserAndEachDesksRightsAreReadFromTheServer) {
    if (IsSkipped())
        return;
    auto clerk = connectAs(users[0]);
    clerk->execute("UPDATE vhod SET tema = 'Правка' WHERE number = 1");
    // The newest history row is the clerk's update, provided nothing else writes in between. The
    // UPDATE passes no user name, so the name must come from the server's login.
    EXPECT_EQ(firstColumn(*owner, "SELECT changed_by FROM doc_history ORDER BY seq DESC LIMIT 1").at(0), users[0]);

    struct Expected {
        // Position in users, not a Role value.
        size_t user;
        bool changeDocuments, addReferences, changeReferences, changeNumbering;
    };
    for (Expected e : {Expected{0, true, true, false, false}, Expected{1, false, false, false, false},
                       Expected{2, true, true, true, true}}) {
        SCOPED_TRACE(users[e.user]);
        // The temporary connection lives until the end of this statement, long enough for
        // readRights to finish.
        DeskRights rights = readRights(*connectAs(users[e.user]));
        EXPECT_EQ(rights.changeDocuments, e.changeDocuments);
        EXPECT_EQ(rights.addReferences, e.addReferences);
        EXPECT_EQ(rights.changeReferences, e.changeReferences);
        EXPECT_EQ(rights.changeNumbering, e.changeNumbering);
    }
}

TEST_F(RoleTest, AClerksFileChangesAreRecordedUnderTheClerkAndOnlyAnAdministratorMayCorrectThem) {
    if (IsSkipped())
        return;
    auto clerk = connectAs(users[0]);
    clerk->execute("INSERT INTO doc_file (register_name, document, name, size, sha256, added_at, added_by)"
                   " VALUES ('vhod', 1, 'скан.pdf', 0, ?, '2026-01-26 10:00:00', ?)",
                   {Value::text(std::string(64, 'a')), Value::text(users[0])});
    clerk->execute("UPDATE doc_file SET name = 'скан письма.pdf' WHERE name = 'скан.pdf'");
    clerk->execute("DELETE FROM doc_file WHERE name = 'скан письма.pdf'");
    // Each row becomes one text of kind, old value, new value and user. A NULL would turn the
    // whole text into NULL, hence the '-': the insert, with no old value, reads "I - скан.pdf" and
    // the user. Comparing the full list also shows that there are no further rows.
    EXPECT_EQ(firstColumn(*owner, "SELECT change_kind || ' ' || coalesce(old_value, '-') || ' ' || coalesce(new_value,"
                                  " '-') || ' ' || changed_by FROM doc_history WHERE table_name = 'vhod_files'"
                                  " ORDER BY seq"),
              (std::vector<std::string>{"I - скан.pdf " + users[0], "U скан.pdf скан письма.pdf " + users[0],
                                        "D скан письма.pdf - " + users[0]}));
    // An administrator may correct the recorded rows, but not switch off the triggers on the
    // files' table.
    expectRights({
        {"UPDATE doc_history SET new_value = 'другое.pdf' WHERE table_name = 'vhod_files'", false, false, true},
        {"DELETE FROM doc_history WHERE table_name = 'vhod_files'", false, false, true},
        {"DROP TRIGGER doc_history_doc_file_rename ON doc_file", false, false, false},
        {"ALTER TABLE doc_file DISABLE TRIGGER doc_history_doc_file", false, false, false},
    });
}

TEST_F(RoleTest, AGrantReplacesTheUsersRoleAndARevokeTakesEveryOne) {
    if (IsSkipped())
        return;
    grantRole(*owner, users[1], Role::Clerk);
    EXPECT_TRUE(readRights(*connectAs(users[1])).changeDocuments) << "the reader became a clerk";
    // Postgres adds up the rights of all roles a user holds, so the clerk's would remain if this
    // grant did not take the earlier role away.
    grantRole(*owner, users[1], Role::Reader);
    EXPECT_FALSE(readRights(*connectAs(users[1])).changeDocuments) << "and a reader again, a clerk no more";
    revokeRoles(*owner, users[1]);
    // Reading is a right all three roles share, so its refusal shows that none is left.
    EXPECT_FALSE(runs(*connectAs(users[1]), "SELECT count(*) FROM vhod"));
    // An administrator gives the other roles.
    auto admin = connectAs(users[2]);
    // The user holds no role at this point, so the right read next can only come from the
    // administrator's grant.
    grantRole(*admin, users[1], Role::Clerk);
    EXPECT_TRUE(readRights(*connectAs(users[1])).changeDocuments);
}

} // namespace
} // namespace docreg::test
