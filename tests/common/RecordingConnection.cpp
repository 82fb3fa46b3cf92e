// Noting statements on their way to the real connection.
#include "tests/common/RecordingConnection.h"

#include <algorithm>

namespace docreg::test {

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
    return inner_.query(sql, parameters);
}

} // namespace docreg::test
