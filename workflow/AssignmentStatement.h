// The one statement the program composes itself: the insert of a new assignment, in the Jet dialect.
#pragma once

#include "db/DateTime.h"
#include "workflow/RegisterSide.h"

#include <string>
#include <string_view>

namespace docreg {

/// The date as the statement writes it: "yyyy-mm-dd", whatever the time of day.
std::string assignmentDateText(const DateTime& date);

/// For document 12, executor 3 and 22 December 2026 on the incoming side:
///   Insert into VhodMakers (id_vhod,id_makers,date2) values (12,3,"2026-12-22")
/// The numbers go in exactly as given; an empty one leaves a statement the database rejects. No `IsDo` is
/// supplied, so the new assignment reads not done.
std::string insertAssignmentStatement(const RegisterSide& side, std::string_view documentNumber,
                                      std::string_view makerNumber, const DateTime& date);

} // namespace docreg
