// The schema of earlier versions, derived from the current one and its upgrade steps.
#include "tests/common/OlderSchema.h"

#include "store/SchemaDdl.h"
#include "store/SchemaUpgrade.h"

namespace docreg::test {

// Rebuilds databases of earlier schema versions by starting from the tables of version 1 and
// running the upgrade steps up to the wanted one. The remaining functions inspect a database
// through its connection: whether the done date columns are there, and which version is recorded.
std::vector<TableDef> schemaWithoutDoneDates() {
    std::vector<TableDef> tables = schemaTablesOf(1);
    for (TableDef& table : tables) {
        // The registers' index of numbers and done marks came later still.
        table.keyIndexColumns.clear();
        table.doneDateColumn.clear();
    }
    return tables;
}

std::unique_ptr<Connection> createOlderDatabase(const TestDatabase& database, int version) {
    std::unique_ptr<Connection> connection = database.connect();
    // Only the tables are made here, with no seed and no change logging.
    createSchema(*connection, schemaWithoutDoneDates(), {}, ChangeLogging::Off);
    // With version 2, the steps whose version is 1 or 2 run, in the order schemaUpgradeSteps lists
    // them.
    for (const SchemaUpgradeStep& step : schemaUpgradeSteps())
        if (step.version <= version)
            for (const std::string& statement : step.statements(connection->dialect()))
                connection->execute(statement);
    return connection;
}

bool hasDoneDates(Connection& connection) {
    for (const TableDef& table : documentSchema())
        if (!table.doneDateColumn.empty() && !hasColumn(connection, table.name, table.doneDateColumn))
            return false;
    return true;
}

int64_t storedSchemaVersion(Connection& connection) {
    if (connection.dialect() == SqlDialect::Sqlite) {
        auto rows = connection.query("PRAGMA user_version");
        rows->next();
        return rows->integerAt(0);
    }
    // Selecting from a missing table would be an error on the server, so the catalogue is asked
    // first.
    auto table = connection.query("SELECT count(*) FROM pg_tables WHERE tablename = 'schema_version'");
    table->next();
    if (table->integerAt(0) == 0)
        return -1;
    auto rows = connection.query("SELECT count(*), max(version) FROM schema_version");
    rows->next();
    // The aggregates give one row even for an empty table; max(version) is read only when the
    // count is exactly 1.
    return rows->integerAt(0) == 1 ? rows->integerAt(1) : -1;
}

} // namespace docreg::test
