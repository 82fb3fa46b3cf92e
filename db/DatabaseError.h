// The one exception type of the store: every failure carries a message fit for the error box.
#pragma once

#include <stdexcept>
#include <string>

namespace docreg {

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace docreg
