// docreg-db number on each engine, run as a user runs it: a dry run that says all and changes nothing, the run, a
// second run with nothing left, a register without a rule, and the command's help.
#include "store/NumberingRules.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ProgramRun.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs the number command as a separate process on a freshly seeded database and reads the effect
// back through the fixture's own connection. SetUp leaves vhod with a rule and two documents
// without an index, and vihod with one document and no rule. The tests compare the printed text,
// the stored indexes and whole dumps of the database, once for each engine.
class NumberToolTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
        connection = database->connect();
        // Number 1 gets the later date and number 2 the earlier, so an order by date (2, 1) can be
        // told from an order by number (1, 2).
        insertRow(*connection, "vhod", "tema, date_priem", {Value::text("Весеннее"), Value::text("2026-03-01")});
        insertRow(*connection, "vhod", "tema, date_priem", {Value::text("Зимнее"), Value::text("2025-12-31")});
        insertRow(*connection, "vihod", "tema", {Value::text("Без правила")});
        // The year in the index is that of the document's own date and the counter is padded to
        // four digits. Both documents get 0001, as 2025 and 2026 count separately.
        writeNumberingRule(*connection, "vhod", {"Вх-{ГГГГ}/{N:4}", true, 1}, 2026);
    }

    ProgramRun number(std::vector<std::string> options) {
        std::vector<std::string> arguments = {DOCREG_DB_TOOL, "number"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        for (const std::string& argument : database->toolArguments())
            arguments.push_back(argument);
        return runProgram(arguments);
    }

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> connection;
};

TEST_P(NumberToolTest, ADryRunSaysWhatTheRunThenDoes) {
    // Compared with a second dump after the dry run, so a changed index or counter would show.
    std::vector<std::string> before = databaseDump(*connection);
    ProgramRun dry = number({"--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.output;
    EXPECT_EQ(dry.output, "Would number 2 documents of the register vhod:\n"
                          "  2  31.12.2025  Вх-2025/0001\n"
                          "  1  01.03.2026  Вх-2026/0001\n"
                          "  the counter of 2025 would move from 0 to 1\n"
                          "  the counter of 2026 would move from 0 to 1\n"
                          "The register vihod has no numbering rule; nothing numbered there\n");
    EXPECT_EQ(databaseDump(*connection), before);

    ProgramRun done = number({});
    ASSERT_EQ(done.exitCode, 0) << done.output;
    EXPECT_THAT(done.output, HasSubstr("Numbered 2 documents of the register vhod, from Вх-2025/0001 to "
                                       "Вх-2026/0001\n  the counter of 2025 moved from 0 to 1\n"));
    // Sorted by number, the reverse of the order of numbering: document 1 was numbered last.
    EXPECT_THAT(firstColumn(*connection, "SELECT reg_index FROM vhod ORDER BY number"),
                ElementsAre("Вх-2026/0001", "Вх-2025/0001"));
    // A null index reads as a dash, which an empty text would not.
    EXPECT_THAT(firstColumn(*connection, "SELECT coalesce(reg_index, '-') FROM vihod"), ElementsAre("-"));

    // Limited to vhod, so the whole output is one line, without the one about vihod.
    ProgramRun again = number({"--register", "vhod"});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(again.output, "Every document of the register vhod has an index already\n");
}

TEST_P(NumberToolTest, Refusals) {
    struct Case {
        std::vector<std::string> options;
        int exitCode;
        const char* output; ///< a part of it
    };
    // Exit code 1 is for a register that exists but has no rule, 2 for a name the command line
    // does not accept.
    const Case cases[] = {
        {{"--register", "vihod"}, 1, "docreg-db: The register vihod has no numbering rule: set one first"},
        {{"--register", "incoming"}, 2, "--register: incoming not in {vhod,vihod}"},
    };
    // Taken once before the loop: neither refusal may change the database.
    std::vector<std::string> before = databaseDump(*connection);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[1]);
        ProgramRun refused = number(c.options);
        EXPECT_EQ(refused.exitCode, c.exitCode) << refused.output;
        EXPECT_THAT(refused.output, HasSubstr(c.output));
    }
    EXPECT_EQ(databaseDump(*connection), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, NumberToolTest, ::testing::ValuesIn(testEngines()), engineTestName);

TEST(NumberTool, HelpSaysWhatItDoes) {
    ProgramRun help = runProgram({DOCREG_DB_TOOL, "number", "--help"});
    ASSERT_EQ(help.exitCode, 0) << help.output;
    EXPECT_THAT(help.output, HasSubstr("oldest first by date and number"));
    EXPECT_THAT(help.output, HasSubstr("--dry-run"));
    EXPECT_THAT(help.output, HasSubstr("--register"));
}

} // namespace
} // namespace docreg::test
