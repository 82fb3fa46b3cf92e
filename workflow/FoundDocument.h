// Making a document the text search found the current one of its register, as the search window's Enter does.
#pragma once

#include "store/Unit3.h"
#include "workflow/RegisterSide.h"

#include <cstdint>

namespace docreg {

/// What became of the document asked for.
enum class FoundDocumentShown {
    Current,           ///< it is the register's current document
    FilterSwitchedOff, ///< the not-done filter hid it and was switched off; now it is current
    Gone,              ///< the register no longer has it (deleted at another desk since); the current row stays
};

/// Makes the document `number` of the side's register current: the register read again where it lacks the document
/// (saved at another desk since it was read), the not-done filter switched off where it hides it. A pending edit
/// of the register is finished first, as any move does.
FoundDocumentShown makeFoundDocumentCurrent(TDM& dm, const RegisterSide& side, int64_t number);

} // namespace docreg
