// The store's `?` parameter marks, renumbered as PostgreSQL's `$1..$n`.
#pragma once

#include <string>
#include <string_view>

namespace docreg {

struct NumberedStatement {
    std::string text;
    int parameterCount = 0;
};

/// Replaces each `?` by `$1`, `$2`, ... in order. A `?` inside a quoted literal or name ('...', "..."),
/// a dollar-quoted body ($$...$$, $tag$...$tag$) or a comment (-- and /* */) is text and stays as it is. A digit
/// right after a mark is kept apart from its number by a blank.
NumberedStatement numberPlaceholders(std::string_view sql);

} // namespace docreg
