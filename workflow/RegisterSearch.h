// Finding a document of a register by its number.
#pragma once

#include "store/Unit3.h"
#include "workflow/RegisterSide.h"

#include <string_view>

namespace docreg {

/// The button "Поиск": makes the shown document whose `number` equals `text` current, the text taken as typed
/// (no trimming). Text that is not a plain number is looked for as a registration index ("Вх-2026/0153"), without
/// regard to case. A pending edit of the register is finished first. Returns whether a document was found; when
/// none is (an empty text, an unknown number or index, a document the filter hides) the current row stays and no
/// message is due. A closed register fails with its closed-dataset message.
bool findByNumber(TDM& dm, const RegisterSide& side, std::string_view text);

} // namespace docreg
