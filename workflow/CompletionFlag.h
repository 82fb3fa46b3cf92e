// Keeping a document's completion flag: done exactly when none of its assignments is open.
#pragma once

#include "store/Unit3.h"
#include "workflow/RegisterSide.h"

namespace docreg {

/// Recomputes the `IsDo` of the register's current document from its assignments, read again from the database
/// into the side's assignment dataset, and saves it, even when unchanged; a document without assignments becomes
/// done. Runs inside the transaction of the action that changed the assignments (changeDocument), so that what it
/// reads and what it writes are one step no other desk comes between.
/// The save reopens the register with its first row current; the document is made current again when the
/// reopened register still shows it. When the filter now hides it, the register stays on its first shown row.
/// A failing save ends here, on the register's first row or wherever the failure left it.
void RecalcIsDo(TDM& dm, const RegisterSide& side);

} // namespace docreg
