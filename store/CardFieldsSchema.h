// What the registration card added to the schema: the registers' further columns and the reference lists they look
// into, as the statements that add them to a database of the version before.
#pragma once

#include "db/Connection.h"

#include <string>
#include <vector>

namespace docreg {

/// The card's tables with their change log triggers, and its columns of the registers, in the order they run.
std::vector<std::string> cardFieldsStatements(SqlDialect dialect);

/// Appends what keeps the card's columns once the tables are made: the numbering's indexes and triggers (see
/// store/NumberingSchema.h), and the incoming register's indexes for the duplicate check (store/DuplicateCheck.h).
void appendCardRules(SqlDialect dialect, std::vector<std::string>& out);

} // namespace docreg
