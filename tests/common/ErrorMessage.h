// Reading the message of the error an action throws, for tests that compare messages.
#pragma once

#include "db/DatabaseError.h"

#include <string>

namespace docreg::test {

/// The message of the DatabaseError the action throws, or "(no error)".
template <typename Action>
std::string errorMessage(Action&& action) {
    try {
        action();
    } catch (const DatabaseError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace docreg::test
