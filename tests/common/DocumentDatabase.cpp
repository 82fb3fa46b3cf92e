// Making the document schema, and the seed, in a new test database.
#include "tests/common/DocumentDatabase.h"

#include "store/SchemaDdl.h"
#include "tests/common/SeedData.h"

namespace docreg::test {

// Creates the document schema in a fresh test database, with or without the seed rows, over a
// connection that lasts only for the constructor. The two column functions describe a table once
// from its definition and once from what the engine reports, both through describeColumns, so that
// a test can compare the lists.
DocumentDatabase::DocumentDatabase(Engine engine, Contents contents) : TestDatabase(engine) {
    auto connection = connect();
    if (contents == Contents::Seed)
        createSchema(*connection, documentSchema(), seedDocuments);
    else
        createSchema(*connection, documentSchema());
}

std::vector<std::string> schemaColumns(const TableDef& table) {
    std::vector<ColumnInfo> columns;
    // Only text columns keep their size; other kinds get 0.
    for (const ColumnDef& column : table.columns)
        columns.push_back({column.name, column.kind, column.kind == FieldKind::Text ? column.size : 0});
    return describeColumns(columns);
}

std::vector<std::string> storedColumns(Connection& connection, const TableDef& table) {
    std::vector<ColumnInfo> columns = connection.tableColumns(table.name);
    for (ColumnInfo& column : columns)
        column.name = schemaSpelling(table.name, column.name);
    return describeColumns(columns);
}

} // namespace docreg::test
