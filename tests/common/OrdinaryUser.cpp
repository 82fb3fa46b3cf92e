// A child process that gives up root before it runs the test's body.
#include "tests/common/OrdinaryUser.h"

#include "db/DatabaseError.h"

#include <pwd.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace docreg::test {

// Runs a test body in a forked child, so that giving up root cannot affect the test process, and
// brings the resulting message back through a pipe. The child reports its outcome as text and its
// success in writing it as the exit code; the parent reads to the end, then waits and checks that
// code. Changes the body makes in memory are lost with the child.
std::string errorMessageAsOrdinaryUser(const std::function<void()>& body) {
    int ends[2];
    if (pipe(ends) != 0)
        throw std::runtime_error("cannot make a pipe");
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("cannot start a child process");
    if (child == 0) {
        close(ends[0]);
        std::string message = "(no error)";
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            // The group is changed first, because after setuid the process no longer has the right
            // to change it.
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                message = "(cannot become the user nobody)";
        }
        if (message == "(no error)") {
            try {
                body();
            } catch (const DatabaseError& e) {
                message = e.what();
            } catch (const std::exception& e) {
                message = std::string("(unexpected error) ") + e.what();
            }
        }
        ssize_t written = write(ends[1], message.data(), message.size());
        // _exit ends the child here, without returning into the test runner or running the exit
        // handlers copied from the parent.
        _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    // The read below ends only when every writing end is closed, the parent's own included.
    close(ends[1]);
    std::string message;
    char buffer[4096];
    // Reading comes before waitpid: a message larger than the pipe holds would block the child
    // while the parent waited for it.
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "(the child process failed) " + message;
    return message;
}

void openToEveryone(const std::filesystem::path& dir) {
    using std::filesystem::perms;
    std::filesystem::permissions(dir, perms::all);
    // Goes one level deep: a subfolder itself is opened, with the execute right needed to enter
    // it, but its contents keep their permissions.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        std::filesystem::permissions(entry.path(), entry.is_directory() ? perms::all
                                                                        : perms::owner_read | perms::owner_write |
                                                                              perms::group_read | perms::group_write |
                                                                              perms::others_read | perms::others_write);
}

} // namespace docreg::test
