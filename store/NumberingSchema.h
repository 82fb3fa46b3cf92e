// The database's side of the registers' numbering: the index of each document filled in by a trigger as it is
// inserted, in the inserting transaction, from the register's rule and its counter of the document's year.
#pragma once

#include "db/Connection.h"

#include <string>
#include <vector>

namespace docreg {

/// The rules, one row per register: register_name ("vhod", "vihod"), template (as typed), pattern and padding (see
/// NumberingPattern), yearly.
inline constexpr const char* kNumberingTable = "numbering";
/// The last number given: register_name, counter_year (0 for a sequence that never restarts), last_value.
inline constexpr const char* kNumberingCounterTable = "numbering_counter";

/// Appends the unique indexes (one rule per register, one counter per register and year, no index twice in a
/// register) and the registers' triggers. A document inserted with an index of its own keeps it; one without gets
/// the next number of its year, the year of its date (of today where it has none), while the counter row stays
/// locked to the end of the transaction, so no two desks ever get one number and a rolled-back insert takes its
/// number back with it. A register without a rule leaves the index empty.
void appendNumberingRules(SqlDialect dialect, std::vector<std::string>& out);

} // namespace docreg
