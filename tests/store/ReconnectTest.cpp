// A desk whose server session is ended from outside (pg_terminate_backend, as a server restart or a dropped link
// ends it): the next action connects again, a save whose answer was lost is read back and said to have reached the
// database or not, the typing is kept, and the registers catch up with what changed meanwhile.
#include "db/DatabaseError.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/StoreFixture.h"

#include <gtest/gtest.h>

namespace docreg::test {
namespace {

class ReconnectTest : public PostgresOnlyTest {
protected:
    void SetUp() override {
        PostgresOnlyTest::SetUp();
        if (IsSkipped())
            return;
        database = std::make_unique<DocumentDatabase>(Engine::Postgres);
        other = database->connect();
        database->writeOptions();
        WorkingDirectory cwd(database->dir());
        dm.DataModuleCreate();
        dm.ADOTableVhod.first();
        number = dm.ADOTableVhod.fieldByName("number").asInteger();
    }

    /// Ends the data module's server session, as a restart of the server would.
    void dropDesksSession() {
        int64_t pid = integerOf(*dm.ADOConnection1.connection(), "SELECT pg_backend_pid()");
        integerOf(*other, "SELECT count(*) FROM (SELECT pg_terminate_backend(?)) t", {Value::integer(pid)});
    }

    std::string storedSubject() {
        return firstColumn(*other, "SELECT tema FROM vhod WHERE number = ?", {Value::integer(number)}).at(0);
    }

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> other;
    TDM dm{pageRows()};
    int64_t number = 0;
};

TEST_F(ReconnectTest, ASaveCutOffByTheLossKeepsTheTypingSaysItDidNotReachTheDatabaseAndSavesOnRetry) {
    if (IsSkipped())
        return;
    Dataset& documents = dm.ADOTableVhod;
    const std::string before = storedSubject();
    documents.edit();
    documents.fieldByName("tema").setString("Правка при обрыве связи");
    dropDesksSession();

    DatabaseError error = thrownError([&] { documents.post(); });
    EXPECT_EQ(error.kind(), DatabaseErrorKind::ConnectionLost);
    EXPECT_EQ(error.saveReachedDatabase(), std::optional<bool>(false));
    EXPECT_EQ(documents.state(), DatasetState::Edit);
    EXPECT_EQ(documents.fieldByName("tema").asString(), "Правка при обрыве связи");
    EXPECT_EQ(storedSubject(), before);

    documents.post();
    EXPECT_EQ(storedSubject(), "Правка при обрыве связи");
    EXPECT_TRUE(dm.catchUpAfterReconnection());
    EXPECT_FALSE(dm.catchUpAfterReconnection()) << "once per reconnection";
}

TEST_F(ReconnectTest, ASaveWhoseAnswerWasLostButThatIsInTheDatabaseIsSaidToHaveReachedIt) {
    if (IsSkipped())
        return;
    Dataset& documents = dm.ADOTableVhod;
    documents.edit();
    documents.fieldByName("tema").setString("Дошло до базы");
    // The database holds the edit as if this desk's UPDATE had committed and only its answer had been lost.
    other->execute("UPDATE vhod SET tema = 'Дошло до базы' WHERE number = ?", {Value::integer(number)});
    dropDesksSession();

    DatabaseError error = thrownError([&] { documents.post(); });
    EXPECT_EQ(error.kind(), DatabaseErrorKind::ConnectionLost);
    EXPECT_EQ(error.saveReachedDatabase(), std::optional<bool>(true));
    EXPECT_EQ(documents.state(), DatasetState::Browse);
    EXPECT_EQ(documents.fieldByName("tema").asString(), "Дошло до базы");
}

TEST_F(ReconnectTest, ARegisterThatTheLossLeftClosedOpensAgainWithWhatChangedMeanwhile) {
    if (IsSkipped())
        return;
    Dataset& documents = dm.ADOTableVhod;
    const int before = documents.recordCount();
    dropDesksSession();
    insertRow(*other, "vhod", "tema", {Value::text("Пока не было связи")});

    EXPECT_EQ(thrownError([&] { documents.refresh(); }).kind(), DatabaseErrorKind::ConnectionLost);
    // The next action connects again; the data module then opens what the failed refresh closed.
    EXPECT_EQ(integerOf(*dm.ADOConnection1.connection(), "SELECT count(*) FROM vhod"), before + 1);
    EXPECT_TRUE(dm.catchUpAfterReconnection());
    ASSERT_TRUE(documents.active());
    documents.readAllRows();
    EXPECT_EQ(documents.recordCount(), before + 1);
    EXPECT_TRUE(documents.locate("tema", "Пока не было связи"));
    EXPECT_TRUE(dm.ADOTableVhodMakers.active());
}

/// How many registered documents have that subject, in the database itself.
int64_t documentsWithSubject(Connection& connection, const std::string& subject) {
    return integerOf(connection, "SELECT count(*) FROM vhod WHERE tema = ?", {Value::text(subject)});
}

TEST_F(ReconnectTest, ANewDocumentCutOffByTheLossKeepsTheTypingSaysItDidNotReachTheDatabaseAndIsInsertedOnceOnRetry) {
    if (IsSkipped())
        return;
    Dataset& documents = dm.ADOTableVhod;
    documents.insert();
    documents.fieldByName("tema").setString("Новый при обрыве связи");
    dropDesksSession();

    DatabaseError error = thrownError([&] { documents.post(); });
    EXPECT_EQ(error.kind(), DatabaseErrorKind::ConnectionLost);
    EXPECT_EQ(error.saveReachedDatabase(), std::optional<bool>(false));
    EXPECT_EQ(documents.state(), DatasetState::Insert);
    EXPECT_EQ(documents.fieldByName("tema").asString(), "Новый при обрыве связи");
    EXPECT_EQ(documentsWithSubject(*other, "Новый при обрыве связи"), 0);

    documents.post();
    EXPECT_EQ(documentsWithSubject(*other, "Новый при обрыве связи"), 1);
    EXPECT_TRUE(documents.locate("tema", "Новый при обрыве связи"));
}

TEST_F(ReconnectTest, ANewDocumentWhoseAnswerWasLostButThatIsInTheDatabaseIsSaidToHaveReachedItAndNotInsertedAgain) {
    if (IsSkipped())
        return;
    Dataset& documents = dm.ADOTableVhod;
    const int before = documents.recordCount();
    documents.insert();
    documents.fieldByName("tema").setString("Новый дошёл до базы");
    documents.fieldByName("descr").setString("Содержание нового");
    // Another desk's new document with the same subject and no content is no match: every value sent must agree.
    insertRow(*other, "vhod", "tema", {Value::text("Новый дошёл до базы")});
    // The database holds the new row as if this desk's INSERT had committed and only its answer had been lost.
    const int64_t stored = integerOf(*other, "INSERT INTO vhod (tema, descr) VALUES (?, ?) RETURNING number",
                                     {Value::text("Новый дошёл до базы"), Value::text("Содержание нового")});
    dropDesksSession();

    DatabaseError error = thrownError([&] { documents.post(); });
    EXPECT_EQ(error.kind(), DatabaseErrorKind::ConnectionLost);
    EXPECT_EQ(error.saveReachedDatabase(), std::optional<bool>(true));
    EXPECT_EQ(documents.state(), DatasetState::Browse);
    EXPECT_EQ(documents.fieldByName("number").asInteger(), stored);
    EXPECT_EQ(documents.recordCount(), before + 1);
    EXPECT_EQ(documentsWithSubject(*other, "Новый дошёл до базы"), 2) << "the other desk's and this desk's, once";
}

} // namespace
} // namespace docreg::test
