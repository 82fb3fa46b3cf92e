// The schema of earlier versions, derived from the current one.
#include "tests/common/OlderSchema.h"

#include "store/SchemaDdl.h"

#include <algorithm>

namespace docreg::test {

std::vector<TableDef> schemaWithoutDoneDates() {
    std::vector<TableDef> tables = documentSchema();
    for (TableDef& table : tables) {
        // The registers' index of numbers and done marks came later still.
        table.keyIndexColumns.clear();
        if (table.doneDateColumn.empty())
            continue;
        std::erase_if(table.columns, [&](const ColumnDef& column) { return column.name == table.doneDateColumn; });
        table.doneDateColumn.clear();
    }
    return tables;
}

std::unique_ptr<Connection> createOlderDatabase(const TestDatabase& database) {
    std::unique_ptr<Connection> connection = database.connect();
    createSchema(*connection, schemaWithoutDoneDates(), {}, ChangeLogging::Off);
    return connection;
}

} // namespace docreg::test
