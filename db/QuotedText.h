// Quoted runs in the texts the program reads (statements, filters, connection strings): a quote opens a run, the
// same quote closes it, and a doubled quote inside stands for one quote; a [bracketed] run ends at the first ']'.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace docreg {

/// The position just after the run whose opening quote (or '[') is at `open`; npos when nothing closes it.
/// Reads the text without copying it.
size_t quotedRunEnd(std::string_view text, size_t open);

struct QuotedRun {
    std::string body; ///< the text between the quotes, each doubled quote read as one
    size_t end;       ///< the position just after the closing quote
};

/// The run whose opening quote (or '[') is at `open`; nothing when nothing closes it.
std::optional<QuotedRun> readQuoted(std::string_view text, size_t open);

/// The run that readQuoted reads back as `body`: `quote` ('"' or '\''), the body with each such quote doubled,
/// `quote`.
std::string quotedRun(std::string_view body, char quote);

} // namespace docreg
