// A register as its grid shows it, for a spreadsheet: the grid's columns, then the card's, with names in place of
// keys.
#pragma once

#include "db/Connection.h"
#include "reports/Report.h"
#include "workflow/RegisterSide.h"

namespace docreg {

/// Every document of the side's register by number, or only those not done (as the not-done filter shows
/// them), in the grid's columns: number, control date, date, subject, medium, document type, sender, place of
/// the original, and the related document (incoming: its free text; outgoing: the incoming document's number
/// when there is one); then the card's: the registration index and the card's further fields in its order, a
/// reference list's entry by its name (the case by its index). Its dates in `dates`. Read `pageRows` documents at a
/// time, so a register of any size takes little memory.
Report registerExport(Connection& connection, const RegisterSide& side, bool notDoneOnly,
                      const DateFormat& dates = DateFormat::russian(), int64_t pageRows = 10000);

} // namespace docreg
