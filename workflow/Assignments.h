// Giving a document to an executor, taking an assignment away and marking one done; each ends in the recompute.
#pragma once

#include "store/Unit3.h"
#include "workflow/DateSource.h"
#include "workflow/RegisterSide.h"

#include <functional>

namespace docreg {

/// What every assignment action ends with, once its change has reached the database and inside the same
/// transaction (changeDocument): the main window's RecalcIsDo for the action's side.
using Recompute = std::function<void()>;

/// The "<<" button. Does nothing on an empty register (the date is not even asked for). Otherwise asks for a
/// date preset to today and, when accepted, inserts an assignment of the register's current document to the
/// current executor of `ADOTableMakers` through `ADOQuery1`, reopens the side's assignment dataset and runs
/// `recompute`. A failing statement (an empty executor list) ends the action before the reopen. A closed register
/// fails with its closed-dataset message.
void addAssignment(TDM& dm, const RegisterSide& side, DateSource& dates, const Recompute& recompute);

/// The ">>" button. Does nothing unless the side's assignment dataset is in the browse state; otherwise deletes
/// its current row, without confirmation, and runs `recompute`. An open but empty assignment dataset fails with
/// "<dataset>: Cannot perform this operation on an empty dataset" and nothing is recomputed.
void removeAssignment(TDM& dm, const RegisterSide& side, const Recompute& recompute);

/// The popup item "Выполнено", for the side of the main window's active tab. Does nothing when the
/// side's assignment dataset shows no rows; otherwise marks the current assignment done, even when it already
/// is, and runs `recompute`.
void markDone(TDM& dm, const RegisterSide& side, const Recompute& recompute);

} // namespace docreg
