// One register action's change of a document as one transaction, with the desks that change it taking turns.
#pragma once

#include "store/Unit3.h"
#include "workflow/RegisterSide.h"

#include <functional>

namespace docreg {

/// Runs `change` (an action's database work, its refreshes and RecalcIsDo) as one transaction on the data
/// module's connection, with the register's current document locked first: SQLite's write lock, PostgreSQL's
/// lock on the document's row. Another desk changing the same document waits until this one has committed, and
/// then reads what it wrote, so the document's done mark is right whatever the order of the desks.
///
/// When the document no longer exists (another desk deleted it) nothing runs and the error says so. When
/// `change` fails, the transaction is rolled back, so none of it stays, and the error goes on to the caller;
/// what the side's datasets showed of the change is read again from the database: an edit the action began is
/// cancelled, an assignment list or register it reopened is read again. A register edit the clerk had begun
/// stays open for them.
void changeDocument(TDM& dm, const RegisterSide& side, const std::function<void()>& change);

} // namespace docreg
