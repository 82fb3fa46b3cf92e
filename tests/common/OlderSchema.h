// Databases as earlier versions of the program made them, for the upgrade and for the reports that do without.
#pragma once

#include "db/Connection.h"
#include "store/Schema.h"
#include "tests/common/TestDatabase.h"

#include <memory>
#include <vector>

namespace docreg::test {

/// The document schema before assignments had their done date (and before the change log and the registers' index
/// of numbers and done marks).
std::vector<TableDef> schemaWithoutDoneDates();

/// Makes the older schema, without the change log, in an empty TestDatabase, and returns a connection to it.
std::unique_ptr<Connection> createOlderDatabase(const TestDatabase& database);

} // namespace docreg::test
