// Test databases with the document schema: the tables alone, or with the seed data set.
#pragma once

#include "store/Schema.h"
#include "tests/common/TestDatabase.h"

namespace docreg::test {

class DocumentDatabase : public TestDatabase {
public:
    enum class Contents { EmptyTables, Seed };
    explicit DocumentDatabase(Engine engine, Contents contents = Contents::Seed);
};

/// The schema's columns of `table` as describeColumns writes them.
std::vector<std::string> schemaColumns(const TableDef& table);
/// The columns the engine reports for `table`, in the schema's spelling, as describeColumns writes them.
std::vector<std::string> storedColumns(Connection& connection, const TableDef& table);

} // namespace docreg::test
