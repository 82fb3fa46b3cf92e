// The not-done filter of a register.
#pragma once

#include "store/Unit3.h"
#include "workflow/RegisterSide.h"

namespace docreg {

/// The filter text that keeps only the documents whose `IsDo` is false.
inline constexpr const char* kNotDoneFilter = "[IsDO] = false";

/// The check box "Только невыполненные": an empty filter text becomes kNotDoneFilter, any other becomes empty.
/// The check box's state is not read; both start cleared and every click changes both. On an open register a
/// pending edit is finished first and the first passing row becomes current; on a closed one the text waits for
/// the next open.
void toggleNotDoneFilter(TDM& dm, const RegisterSide& side);

} // namespace docreg
