// Giving a document to an executor, taking an assignment away and marking one done; each ends in RecalcIsDo.
#pragma once

#include "store/Unit3.h"
#include "workflow/DateSource.h"
#include "workflow/RegisterSide.h"

namespace docreg {

/// The "<<" button. Does nothing on an empty register (the date is not even asked for). Otherwise asks for a
/// date preset to today and, when accepted, inserts an assignment of the register's current document to the
/// current executor of `ADOTableMakers` through `ADOQuery1`, reopens the side's assignment dataset and
/// recomputes the document's flag. A failing statement (an empty executor list) ends the action before the
/// reopen. A closed register fails with its closed-dataset message.
void addAssignment(TDM& dm, const RegisterSide& side, DateSource& dates);

/// The ">>" button. Does nothing unless the side's assignment dataset is in the browse state; otherwise deletes
/// its current row, without confirmation, and recomputes the document's flag. An open but empty assignment
/// dataset fails with "<dataset>: Cannot perform this operation on an empty dataset" and nothing is recomputed.
void removeAssignment(TDM& dm, const RegisterSide& side);

/// The popup item "Выполнено", for the side of the main window's active tab. Does nothing when the
/// side's assignment dataset shows no rows; otherwise marks the current assignment done, even when it already
/// is, and recomputes the document's flag.
void markDone(TDM& dm, const RegisterSide& side);

} // namespace docreg
