// How docreg-db's commands plug into its command line: each declares its options and returns what it runs.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace docreg::tool {

/// Runs a parsed command and returns the process's exit code: 0 done, 1 failed (the message is printed).
using CommandRunner = std::function<int()>;

/// Exit code of a command line that does not parse.
inline constexpr int kUsageExitCode = 2;

/// A usage error found after parsing (options that exclude each other, say): printed like CLI11's own.
class UsageError : public CLI::ParseError {
public:
    explicit UsageError(const std::string& message) : CLI::ParseError("UsageError", message, kUsageExitCode) {}
};

} // namespace docreg::tool
