// A save on a full disk: the clerk is told "database or disk is full", the file keeps what it held, and what the
// clerk typed stays in the window to be saved once there is room.
//
// The full disk is SQLite's page limit of the data module's own connection (PRAGMA max_page_count) at the file's
// present size: a write that needs one page more fails with SQLITE_FULL, the code and message a full disk gives, and
// takes the same way back through the rollback journal. It needs no file system of the test's own to fill.
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/StoreFixture.h"

#include <gtest/gtest.h>

namespace docreg::test {
namespace {

TEST(DiskFull, ASaveIsRefusedWithTheReasonAndLosesNothing) {
    DocumentDatabase database(Engine::Sqlite);
    const auto file = database.dir() / "docs.mdb";
    database.writeOptions();
    WorkingDirectory cwd(database.dir());
    TDM dm{pageRows()};
    dm.DataModuleCreate();
    Connection& connection = *dm.ADOConnection1.connection();
    const int64_t pages = integerOf(connection, "PRAGMA page_count");
    ASSERT_EQ(integerOf(connection, "PRAGMA max_page_count = " + std::to_string(pages)), pages);
    const std::string before = fileBytes(file);

    // Far more than the free room left in the file's pages.
    const std::string content(200000, 'x');
    Dataset& documents = dm.ADOTableVhod;
    documents.insert();
    documents.fieldByName("tema").setString("На полный диск");
    documents.fieldByName("descr").setString(content);
    EXPECT_EQ(errorMessage([&] { documents.post(); }), "database or disk is full");

    EXPECT_EQ(fileBytes(file), before) << "the file changed";
    EXPECT_FALSE(std::filesystem::exists(database.dir() / "docs.mdb-journal"));
    EXPECT_EQ(documents.state(), DatasetState::Insert);
    EXPECT_EQ(documents.fieldByName("tema").asString(), "На полный диск");
    EXPECT_EQ(documents.fieldByName("descr").asString(), content);
    auto other = database.connect();
    EXPECT_EQ(firstColumn(*other, "SELECT count(*) FROM vhod"),
              std::vector<std::string>{std::to_string(kSeededDocuments)});

    // Room again: the same save goes through.
    connection.execute("PRAGMA max_page_count = 1000000");
    documents.post();
    EXPECT_EQ(firstColumn(*other, "SELECT descr FROM vhod WHERE tema = 'На полный диск'"),
              std::vector<std::string>{content});
}

} // namespace
} // namespace docreg::test
