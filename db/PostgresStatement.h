// A statement made ready for libpq: `$n` marks in place of `?`, and its parameters as the texts libpq sends.
#pragma once

#include "db/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// Parameters travel as text, without types: the server gives each the type its place in the statement asks
/// for, so "1" becomes true in a yes/no column. NULL travels as no text at all.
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

private:
    std::string text_;
    std::vector<std::string> integers_;
    std::vector<const char*> values_;
};

} // namespace docreg
