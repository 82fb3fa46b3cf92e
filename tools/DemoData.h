// Realistic demo content for a new database: reference lists, documents on both registers, assignments.
#pragma once

namespace docreg {

class Connection;

/// Fills an empty database with demo data; the caller holds the transaction (createSchema's fill step).
void insertDemoData(Connection& connection);

} // namespace docreg
