// The database a docreg-db command works on: a SQLite FILE, or a connection string given with --connection.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace docreg::tool {

class DatabaseArgument {
public:
    /// Declares FILE (positional, named `fileName` in the help) and --connection STRING on `command`; the two
    /// exclude each other. --password-file FILE goes with --connection.
    void declare(CLI::App& command, const std::string& fileName, const std::string& fileHelp);
    /// After parsing: a UsageError unless one of the two was given.
    void requireOne(const std::string& command) const;
    /// After parsing: a UsageError when --connection names no database server, since a new file is given as FILE.
    void requireServerConnection(const std::string& fileName) const;

    /// Takes `file` as FILE, for a command whose positional words before it are optional.
    void setFile(std::string file) { file_ = std::move(file); }

    bool onServer() const { return connection_.has_value(); }
    const std::string& file() const { return file_; }
    /// The connection string: --connection's (with the password of --password-file), or one that opens FILE with the
    /// SQLite engine.
    std::string connectionString() const;
    /// For messages: the file's name, or the server's database without any password.
    std::string describe() const;

private:
    std::string file_;
    std::optional<std::string> connection_;
    std::optional<std::string> passwordFile_;
};

/// A connection string that opens `file` with the SQLite engine.
std::string fileConnectionString(const std::string& file);
/// For messages: "database NAME", or "the server's database" where the string names none; never a password.
std::string describeServerDatabase(const std::string& connectionString);

} // namespace docreg::tool
