// Reading a database's tables for a copy: one snapshot, every table streamed.
#include "db/ConnectionTableSource.h"

#include "db/DatabaseError.h"

namespace docreg {
namespace {

// Serves a database's table list, columns, counts, counters and rows to a copy, all through one
// borrowed connection. The constructor opens a transaction that stays open across every call, and
// the destructor rolls it back, so results must be read while the source lives.
std::optional<std::string> counterColumn(const std::vector<ColumnInfo>& columns) {
    for (const ColumnInfo& column : columns)
        if (column.kind == FieldKind::Counter)
            return column.name;
    return std::nullopt;
}

} // namespace

ConnectionTableSource::ConnectionTableSource(Connection& connection) : connection_(connection) {
    connection_.beginTransaction();
    // PostgreSQL accepts an isolation level only before the transaction's first query, so this has
    // to run here. Its default level would let each statement see newer commits, and a count could
    // then disagree with the rows.
    if (connection_.dialect() == SqlDialect::Postgres)
        connection_.execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
}

ConnectionTableSource::~ConnectionTableSource() {
    try {
        connection_.rollback();
    } catch (const DatabaseError&) {
        // Nothing was written; a connection that cannot even roll back is closed by its owner next.
    }
}

std::vector<std::string> ConnectionTableSource::tableNames() {
    return connection_.tableNames();
}

std::vector<ColumnInfo> ConnectionTableSource::tableColumns(std::string_view table) {
    return connection_.tableColumns(table);
}

int64_t ConnectionTableSource::rowCount(std::string_view table) {
    auto rows = connection_.query("SELECT count(*) FROM " + std::string(table));
    rows->next();
    return rows->integerAt(0);
}

std::optional<int64_t> ConnectionTableSource::counterValue(std::string_view table, std::string_view column) {
    // A table without a counter yields nullopt, which differs from any name, so this test also
    // covers that case.
    if (counterColumn(connection_.tableColumns(table)) != column)
        return std::nullopt;
    return connection_.counterValue(table, column);
}

std::unique_ptr<ResultSet> ConnectionTableSource::readRows(std::string_view table,
                                                           const std::vector<std::string>& columns) {
    std::string list;
    for (const std::string& column : columns)
        list += (list.empty() ? "" : ", ") + column;
    // Names go into the statement unquoted, as the caller gives them, and `columns` must not be
    // empty.
    return connection_.stream("SELECT " + list + " FROM " + std::string(table));
}

} // namespace docreg
