// Realistic demo content for a new database: reference lists, documents on both registers, assignments.
#pragma once

namespace docreg {

class Connection;

/// Fills an empty database with demo data in one transaction.
void insertDemoData(Connection& connection);

} // namespace docreg
