// The answer "do not save" to a question asked before a save: no error, only the row left as it was typed.
#pragma once

#include <stdexcept>

namespace docreg {

/// Thrown by a Dataset::beforePost that asked and was told not to save; the error box shows nothing for it.
class SaveDeclined : public std::runtime_error {
public:
    SaveDeclined() : std::runtime_error("The save was declined") {}
};

} // namespace docreg
