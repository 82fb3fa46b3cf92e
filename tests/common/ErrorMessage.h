// Reading the error an action throws, for tests that compare messages or an error's kind and data.
#pragma once

#include "db/DatabaseError.h"

#include <gtest/gtest.h>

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

/// The DatabaseError the action throws. Where it throws none, the test fails and an error saying "(no error)" is
/// returned.
template <typename Action>
DatabaseError thrownError(Action&& action) {
    try {
        action();
    } catch (const DatabaseError& e) {
        return e;
    }
    ADD_FAILURE() << "no DatabaseError was thrown";
    return DatabaseError("(no error)");
}

} // namespace docreg::test
