// Filter texts of the registers ("[IsDO] = false"): parsed once, then tested against each row.
#pragma once

#include "db/FieldKind.h"
#include "db/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace docreg {

/// Grammar, keywords without regard to case:
///   expr := and ("OR" and)* ; and := unary ("AND" unary)* ; unary := "NOT" unary | "(" expr ")" | test
///   test := operand ("=" | "<>" | "!=" | "<" | "<=" | ">" | ">=") operand | operand "IS" ["NOT"] "NULL"
///   operand := [field name] | field name | number | 'text' | "text" | TRUE | FALSE
/// Text compares without regard to case; a comparison with a NULL value is false, except that a
/// Boolean field reads NULL as false. A malformed text or an unknown field is a DatabaseError.
class FilterExpression {
public:
    struct FieldRef {
        int index;
        FieldKind kind;
    };
    using FieldResolver = std::function<std::optional<FieldRef>(std::string_view name)>;
    using RowReader = std::function<Value(int fieldIndex)>;

    static FilterExpression parse(std::string_view text, const FieldResolver& resolve);

    bool matches(const RowReader& row) const;
    /// The indexes of the fields the expression reads, each once.
    std::vector<int> fieldIndexes() const;

    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;
    ~FilterExpression();

    struct Node;

private:
    explicit FilterExpression(std::unique_ptr<Node> root);
    std::unique_ptr<Node> root_;
};

} // namespace docreg
