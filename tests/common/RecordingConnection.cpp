// Noting statements on their way to the real connection.
#include "tests/common/RecordingConnection.h"

#include <algorithm>
#include <thread>

namespace docreg::test {

namespace {

/// Hands on the rows of another result set, each after a pause.
class SlowRows final : public ResultSet {
public:
    SlowRows(std::unique_ptr<ResultSet> rows, std::chrono::microseconds delay)
        : rows_(std::move(rows)), delay_(delay) {}
    int columnCount() const override { return rows_->columnCount(); }
    std::string columnName(int column) const override { return rows_->columnName(column); }
    bool next() override {
        // The pauses add up to a sleep now and then: a sleep per row would take far longer than asked.
        owed_ += delay_;
        if (owed_ >= std::chrono::milliseconds(1)) {
            std::this_thread::sleep_for(owed_);
            owed_ = {};
        }
        return rows_->next();
    }
    bool isNull(int column) const override { return rows_->isNull(column); }
    int64_t integerAt(int column) const override { return rows_->integerAt(column); }
    std::string_view textAt(int column) const override { return rows_->textAt(column); }

private:
    std::unique_ptr<ResultSet> rows_;
    std::chrono::microseconds delay_;
    std::chrono::microseconds owed_{0};
};

} // namespace

int RecordingConnection::countContaining(std::string_view text) const {
    return static_cast<int>(std::count_if(statements_.begin(), statements_.end(),
                                          [&](const std::string& sql) { return sql.find(text) != std::string::npos; }));
}

int64_t RecordingConnection::execute(std::string_view sql, const std::vector<Value>& parameters) {
    statements_.emplace_back(sql);
    return inner_.execute(sql, parameters);
}

std::unique_ptr<ResultSet> RecordingConnection::query(std::string_view sql, const std::vector<Value>& parameters) {
    statements_.emplace_back(sql);
    return slowed(inner_.query(sql, parameters));
}

std::unique_ptr<ResultSet> RecordingConnection::stream(std::string_view sql, const std::vector<Value>& parameters) {
    statements_.emplace_back(sql);
    return slowed(inner_.stream(sql, parameters));
}

std::unique_ptr<ResultSet> RecordingConnection::slowed(std::unique_ptr<ResultSet> rows) const {
    if (rowDelay_.count() == 0)
        return rows;
    return std::make_unique<SlowRows>(std::move(rows), rowDelay_);
}

} // namespace docreg::test
