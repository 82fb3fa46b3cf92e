// Two desks, each with its own data module and connection, on one database: what one saves through its register
// the other finds by its words at once, with nothing reopened but the search.
#include "store/Unit3.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/PageRows.h"
#include "workflow/TextSearch.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;

std::vector<int64_t> foundNumbers(TDM& desk, std::string_view text) {
    std::vector<int64_t> numbers;
    for (const SearchHit& hit :
         searchDocuments(*desk.ADOConnection1.connection(), parseSearchQuery(text), SearchOrder::Newest, 100))
        numbers.push_back(hit.incoming ? hit.number : -hit.number);
    return numbers;
}

class TextSearchDesksTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam());
        database->writeOptions();
        std::filesystem::copy_file(database->dir() / "options.ini", secondDir.path() / "options.ini");
        open(first, database->dir());
        open(second, secondDir.path());
    }

    static void open(TDM& desk, const std::filesystem::path& dir) {
        WorkingDirectory cwd(dir);
        desk.DataModuleCreate();
    }

    std::unique_ptr<DocumentDatabase> database;
    TempDir secondDir;
    TDM first{pageRows()};
    TDM second{pageRows()};
};

TEST_P(TextSearchDesksTest, ASaveAtOneDeskIsFoundAtTheOther) {
    EXPECT_THAT(foundNumbers(second, "водоснабжение"), ElementsAre());
    Dataset& incoming = first.ADOTableVhod;
    incoming.insert();
    incoming.fieldByName("tema").setString("Отключение водоснабжения");
    incoming.fieldByName("descr").setString("Плановые работы на сетях");
    incoming.post();
    int64_t number = integerOf(*database->connect(), "SELECT max(number) FROM vhod");
    EXPECT_THAT(foundNumbers(second, "водоснабжение"), ElementsAre(number));
    EXPECT_THAT(foundNumbers(second, "\"плановые работы\""), ElementsAre(number));

    // The other way round, on a document the second desk reads from its own register.
    Dataset& theirs = second.ADOTableVhod;
    theirs.close();
    theirs.open();
    ASSERT_TRUE(theirs.locate("number", std::to_string(number)));
    theirs.edit();
    theirs.fieldByName("tema").setString("Отключение отопления");
    theirs.post();
    EXPECT_THAT(foundNumbers(first, "водоснабжение"), ElementsAre());
    EXPECT_THAT(foundNumbers(first, "отопление"), ElementsAre(number));
}

INSTANTIATE_TEST_SUITE_P(Engines, TextSearchDesksTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
