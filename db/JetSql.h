// Statements written in the Jet dialect, where a double-quoted token is a text literal.
#pragma once

#include <string>
#include <string_view>

namespace docreg {

/// Rewrites each double-quoted text literal as a standard single-quoted one ("a'b" -> 'a''b'); single-quoted
/// literals pass unchanged, a blank between two that touch keeps them apart; [bracketed] names lose their
/// brackets. An unclosed quote is an error.
std::string translateJetStatement(std::string_view statement);

} // namespace docreg
