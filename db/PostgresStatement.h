// A statement made ready for libpq: `$n` marks in place of `?`, and its parameters as the texts libpq sends.
#pragma once

#include "db/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// Parameters travel as text, without types: the server gives each the type its place in the statement asks
/// for, so "1" becomes true in a yes/no column. NULL travels as no text at all. Bytes travel in binary form, as
/// they are, for a bytea column.
class PostgresStatement {
public:
    /// An error when the statement's marks and the parameters given differ in number.
    PostgresStatement(std::string_view sql, const std::vector<Value>& parameters);
    PostgresStatement(const PostgresStatement&) = delete;
    PostgresStatement& operator=(const PostgresStatement&) = delete;

    const char* text() const { return text_.c_str(); }
    int parameterCount() const { return static_cast<int>(values_.size()); }
    /// Valid while the statement lives.
    const char* const* values() const { return values_.data(); }
    /// Each parameter's length and form (1 binary, 0 text); null while all are text, as libpq then needs neither.
    const int* lengths() const { return formats_.empty() ? nullptr : lengths_.data(); }
    const int* formats() const { return formats_.empty() ? nullptr : formats_.data(); }

private:
    std::string text_;
    std::vector<std::string> integers_;
    std::vector<const char*> values_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
};

} // namespace docreg
