// A password from a file or typed at the terminal with echo off, and the warning for one given in the arguments.
#include "tools/PasswordSources.h"

#include "db/ConnectionString.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace docreg::tool {
namespace {

bool holdsPassword(const std::string& argument) {
    if (argument.find('=') == std::string::npos)
        return false;
    try {
        return ConnectionString::parse(argument).holdsPassword();
    } catch (const DatabaseError&) {
        return false;
    }
}

/// Echo off on the terminal for as long as this lives.
class HiddenInput {
public:
    HiddenInput() {
        if (::tcgetattr(STDIN_FILENO, &saved_) != 0)
            return;
        termios hidden = saved_;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSANOW: what was typed ahead stays to be read.
        hidden_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &hidden) == 0;
    }
    ~HiddenInput() {
        if (hidden_)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    termios saved_{};
    bool hidden_ = false;
};

} // namespace

void warnOfPasswordsInArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (holdsPassword(argv[i])) {
            std::cerr << "docreg-db: warning: a password in the command line can be seen by every user of this "
                         "machine in the list of processes; leave it out and give it in ~/.pgpass, PGPASSWORD or "
                         "--password-file, or type it when asked\n";
            return;
        }
}

std::string passwordFromFile(const std::string& file) {
    std::ifstream in(file);
    std::string password;
    if (!in || !std::getline(in, password))
        throw DatabaseError("The password file '" + file + "' cannot be read" +
                            (in ? std::string(": it is empty") : ": " + std::string(std::strerror(errno))));
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return password;
}

bool serverAskedForPassword(const DatabaseError& error) {
    // libpq's words when the server wants a password and none was given.
    return std::string_view(error.what()).find("no password supplied") != std::string_view::npos;
}

std::optional<std::string> askPasswordOnTerminal(const std::string& connectionString) {
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    std::string user = ConnectionString::parse(connectionString).firstValue({"User ID"});
    std::string password;
    {
        // Echo goes off before the prompt shows, so that nothing typed as soon as it shows is echoed.
        HiddenInput hidden;
        std::cerr << "Password" << (user.empty() ? std::string() : " of " + user) << ": " << std::flush;
        std::getline(std::cin, password);
    }
    std::cerr << "\n";
    return password;
}

} // namespace docreg::tool
