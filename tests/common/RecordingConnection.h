// A connection that hands every call on to a real one and notes the statements it was given, so that a test can
// tell what a dataset read.
#pragma once

#include "db/Connection.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace docreg::test {

class RecordingConnection final : public Connection {
public:
    /// `inner` must outlive this connection.
    explicit RecordingConnection(Connection& inner) : inner_(inner) {}
    /// Over a connection of its own.
    explicit RecordingConnection(std::unique_ptr<Connection> owned) : owned_(std::move(owned)), inner_(*owned_) {}

    /// The statements given to execute and query since the last clear, in order.
    const std::vector<std::string>& statements() const { return statements_; }
    void clear() { statements_.clear(); }
    /// How many of them contain `text`.
    int countContaining(std::string_view text) const;
    /// Makes every row of the results from now on take at least `delay`, as a slow network would.
    void setRowDelay(std::chrono::microseconds delay) { rowDelay_ = delay; }

    int64_t execute(std::string_view sql, const std::vector<Value>& parameters = {}) override;
    std::unique_ptr<ResultSet> query(std::string_view sql, const std::vector<Value>& parameters = {}) override;
    std::unique_ptr<ResultSet> stream(std::string_view sql, const std::vector<Value>& parameters = {}) override;
    int64_t lastInsertId(std::string_view table) override { return inner_.lastInsertId(table); }
    std::vector<ColumnInfo> tableColumns(std::string_view table) override { return inner_.tableColumns(table); }
    SqlDialect dialect() const override { return inner_.dialect(); }
    void beginTransaction() override { inner_.beginTransaction(); }
    void beginTransactionWaitingAtMost(std::chrono::milliseconds lockWait) override {
        inner_.beginTransactionWaitingAtMost(lockWait);
    }
    void commit() override { inner_.commit(); }
    void rollback() override { inner_.rollback(); }
    bool lockRow(std::string_view table, std::string_view keyColumn, const Value& key) override {
        return inner_.lockRow(table, keyColumn, key);
    }
    bool inTransaction() const override { return inner_.inTransaction(); }
    std::optional<int64_t> dataVersion() override { return inner_.dataVersion(); }
    std::optional<int64_t> ownChangeCount() override { return inner_.ownChangeCount(); }
    bool listen(const std::string& channel) override { return inner_.listen(channel); }
    int notificationSocket() const override { return inner_.notificationSocket(); }
    std::vector<Notification> takeNotifications() override { return inner_.takeNotifications(); }
    int64_t reconnections() const override { return inner_.reconnections(); }
    std::vector<std::string> tableNames() override { return inner_.tableNames(); }
    int64_t counterValue(std::string_view table, std::string_view column) override {
        return inner_.counterValue(table, column);
    }
    void setCounterValue(std::string_view table, std::string_view column, int64_t lastValue) override {
        inner_.setCounterValue(table, column, lastValue);
    }
    std::unique_ptr<BulkInsert> bulkInsert(std::string_view table, const std::vector<std::string>& columns) override {
        return inner_.bulkInsert(table, columns);
    }

private:
    std::unique_ptr<ResultSet> slowed(std::unique_ptr<ResultSet> rows) const;

    std::unique_ptr<Connection> owned_;
    Connection& inner_;
    std::vector<std::string> statements_;
    std::chrono::microseconds rowDelay_{0};
};

} // namespace docreg::test
