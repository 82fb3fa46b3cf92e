// docreg-db's server password kept out of the process list: taken from ~/.pgpass (PGPASSFILE here, never the real
// one), PGPASSWORD, --password-file or the terminal, and a warning when it is given in the arguments after all.
#include "tests/common/ProgramRun.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <fstream>
#include <unistd.h>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kWarning = "docreg-db: warning: a password in the command line can be seen by every user";

class ServerPassword : public PostgresOnlyTest {
protected:
    void SetUp() override {
        PostgresOnlyTest::SetUp();
        if (IsSkipped())
            return;
        server_.emplace(Engine::Postgres);
        admin_ = server_->connect();
        // A role that must give its password (see the test server's pg_hba.conf).
        admin_->execute("CREATE ROLE " + role_ + " LOGIN SUPERUSER IN ROLE docreg_password_login PASSWORD '" +
                        password_ + "'");
        ProgramRun made = runProgram({DOCREG_DB_TOOL, "create", "--connection", server_->connectionString()});
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    void TearDown() override {
        if (admin_)
            admin_->execute("DROP ROLE " + role_);
    }

    /// The test database's string as the role, without a password.
    std::string asRole() const { return "User ID=" + role_ + ";" + server_->connectionString(); }

    std::optional<TestDatabase> server_;
    std::unique_ptr<Connection> admin_;
    const std::string role_ = "docreg_tool_pw_" + std::to_string(getpid());
    const std::string password_ = "Tool-Pa55;word";
    TempDir dir_;
};

TEST_F(ServerPassword, ComesFromLibpqsSourcesAFileOrTheTerminalWithAWarningOnlyForTheArguments) {
    const std::string noPassFile = (dir_.path() / "no-pgpass").string();
    const auto passFile = dir_.path() / "pgpass";
    std::ofstream(passFile) << "*:*:*:" << role_ << ":" << password_ << "\n";
    std::filesystem::permissions(passFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto passwordFile = dir_.path() / "password";
    std::ofstream(passwordFile) << password_ << "\n";
    const std::vector<std::string> overdue = {DOCREG_DB_TOOL, "report", "overdue", "--connection"};

    struct Case {
        std::string what;
        std::vector<std::string> extra; ///< after the connection string
        EnvironmentChanges environment;
        std::string connection;
        bool warned;
    };
    const Case cases[] = {
        {"~/.pgpass", {}, {{"PGPASSFILE", passFile.string()}}, asRole(), false},
        {"PGPASSWORD", {}, {{"PGPASSFILE", noPassFile}, {"PGPASSWORD", password_}}, asRole(), false},
        {"--password-file", {"--password-file", passwordFile.string()}, {{"PGPASSFILE", noPassFile}}, asRole(), false},
        {"the arguments", {}, {{"PGPASSFILE", noPassFile}}, asRole() + ";Password=\"" + password_ + "\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> command = overdue;
        command.push_back(c.connection);
        command.insert(command.end(), c.extra.begin(), c.extra.end());
        ProgramRun run = runProgram(command, c.environment);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find(kWarning) != std::string::npos, c.warned) << run.output;
    }

    // None at all, and no terminal to ask on: the server's refusal, as it says it.
    ProgramRun refused = runProgram({overdue[0], overdue[1], overdue[2], overdue[3], asRole()},
                                    {{"PGPASSFILE", noPassFile}, {"PGPASSWORD", ""}});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.output, HasSubstr("no password supplied"));

    // On a terminal it is asked for, and what is typed is not shown.
    const std::vector<std::string> onTerminal = {"/usr/bin/env", "-u",     "PGPASSWORD", "PGPASSFILE=" + noPassFile,
                                                 DOCREG_DB_TOOL, "report", "overdue",    "--connection",
                                                 asRole()};
    const std::string prompt = "Password of " + role_ + ": ";
    ProgramRun asked = runProgramOnTerminal(onTerminal, prompt, password_ + "\n");
    EXPECT_EQ(asked.exitCode, 0) << asked.output;
    EXPECT_THAT(asked.output, HasSubstr(prompt));
    EXPECT_THAT(asked.output, Not(HasSubstr(password_)));
    EXPECT_THAT(asked.output, Not(HasSubstr(kWarning)));

    // A wrong one typed is the server's refusal, without the password.
    ProgramRun wrong = runProgramOnTerminal(onTerminal, prompt, "Wrong-Secret\n");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_THAT(wrong.output, HasSubstr("password authentication failed"));
    EXPECT_THAT(wrong.output, Not(HasSubstr("Wrong-Secret")));
}

} // namespace
} // namespace docreg::test
