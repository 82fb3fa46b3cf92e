// The words the error box says for a failure: the error's own text, and for the store's errors with data what the
// clerk should know and do, in Russian.
#pragma once

#include <QString>

#include <exception>

namespace docreg {

/// A DatabaseError is said by its kind: a save refused because another desk changed the row (what to do, with the
/// captions of the fields both changed) or deleted it, an entry still in use (in how many documents), an old Jet
/// file (the command that converts it), another schema version (the command that upgrades it). Any other error is said
/// by its what().
QString errorText(const std::exception& error);

} // namespace docreg
