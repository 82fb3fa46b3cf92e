// Reading a database's tables for a copy: one snapshot, counter-keyed tables a batch at a time.
#include "db/ConnectionTableSource.h"

#include "db/DatabaseError.h"

namespace docreg {
namespace {

/// The rows of a table in key order, fetched `kBatchRows` at a time after the last key read. The key travels as
/// the first column of each batch and is hidden from the reader.
class BatchedRows final : public ResultSet {
public:
    BatchedRows(Connection& connection, std::string_view table, const std::string& key,
                const std::vector<std::string>& columns)
        : connection_(connection), columns_(columns.size()) {
        std::string list = key;
        for (const std::string& column : columns)
            list += ", " + column;
        std::string select = "SELECT " + list + " FROM " + std::string(table);
        std::string order = " ORDER BY " + key + " LIMIT " + std::to_string(ConnectionTableSource::kBatchRows);
        batch_ = connection_.query(select + order);
        nextBatchSql_ = select + " WHERE " + key + " > ?" + order;
    }

    int columnCount() const override { return columns_; }
    std::string columnName(int column) const override { return batch_->columnName(column + 1); }
    bool next() override {
        if (!batch_->next()) {
            if (rowsInBatch_ < ConnectionTableSource::kBatchRows)
                return false;
            batch_ = connection_.query(nextBatchSql_, {Value::integer(lastKey_)});
            rowsInBatch_ = 0;
            if (!batch_->next())
                return false;
        }
        ++rowsInBatch_;
        lastKey_ = batch_->integerAt(0);
        return true;
    }
    bool isNull(int column) const override { return batch_->isNull(column + 1); }
    int64_t integerAt(int column) const override { return batch_->integerAt(column + 1); }
    std::string_view textAt(int column) const override { return batch_->textAt(column + 1); }

private:
    Connection& connection_;
    int columns_;
    std::string nextBatchSql_;
    std::unique_ptr<ResultSet> batch_;
    int rowsInBatch_ = 0;
    int64_t lastKey_ = 0;
};

std::optional<std::string> counterColumn(const std::vector<ColumnInfo>& columns) {
    for (const ColumnInfo& column : columns)
        if (column.kind == FieldKind::Counter)
            return column.name;
    return std::nullopt;
}

} // namespace

ConnectionTableSource::ConnectionTableSource(Connection& connection) : connection_(connection) {
    connection_.beginTransaction();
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
    if (counterColumn(connection_.tableColumns(table)) != column)
        return std::nullopt;
    return connection_.counterValue(table, column);
}

std::unique_ptr<ResultSet> ConnectionTableSource::readRows(std::string_view table,
                                                           const std::vector<std::string>& columns) {
    if (std::optional<std::string> key = counterColumn(connection_.tableColumns(table)))
        return std::make_unique<BatchedRows>(connection_, table, *key, columns);
    std::string list;
    for (const std::string& column : columns)
        list += (list.empty() ? "" : ", ") + column;
    return connection_.query("SELECT " + list + " FROM " + std::string(table));
}

} // namespace docreg
