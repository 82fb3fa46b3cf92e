// What holds for any filter text: it parses or is refused as an invalid filter (its syntax, its depth, an unknown
// field, a constant of the wrong kind), never otherwise; a parsed filter tests any row without failing; and the
// text wrapped in NOT ( ... ) passes exactly the rows the text does not.
#include "dataset/FilterExpression.h"
#include "db/DatabaseError.h"
#include "db/Text.h"
#include "tests/fuzz/FuzzTargets.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace docreg::test {
namespace {

struct Column {
    const char* name;
    FieldKind kind;
};
/// One column of each kind a register has.
constexpr std::array<Column, 6> kColumns = {{
    {"number", FieldKind::Counter},
    {"id_type", FieldKind::Integer},
    {"date_control", FieldKind::DateTime},
    {"tema", FieldKind::Text},
    {"descr", FieldKind::Memo},
    {"IsDo", FieldKind::Boolean},
}};
using Row = std::array<Value, kColumns.size()>;

const std::vector<Row>& rows() {
    static const std::vector<Row> rows = {
        {Value::integer(12), Value::integer(3), Value::text("2026-03-05"), Value::text("Иванов"),
         Value::text("Содержание 'первого'"), Value::integer(1)},
        {Value::integer(-5), Value::integer(0), Value::text("2026-03-05 10:30:00"), Value::text("иванов И. П."),
         Value::text(""), Value::integer(0)},
        {Value::integer(7), Value(), Value(), Value(), Value(), Value()},
    };
    return rows;
}

std::optional<FilterExpression::FieldRef> resolve(std::string_view name) {
    for (size_t i = 0; i < kColumns.size(); ++i)
        if (equalsIgnoreCase(name, kColumns[i].name))
            return FilterExpression::FieldRef{static_cast<int>(i), kColumns[i].kind};
    return std::nullopt;
}

/// The filter, or the message it was refused with.
struct Parsed {
    std::optional<FilterExpression> filter;
    std::string error;
};

Parsed parse(std::string_view text) {
    try {
        return {FilterExpression::parse(text, resolve), {}};
    } catch (const DatabaseError& e) {
        require(std::string_view(e.what()).starts_with("Invalid filter"),
                std::string("refused, but not as an invalid filter: ") + e.what());
        return {std::nullopt, e.what()};
    }
}

std::vector<bool> passing(const FilterExpression& filter) {
    std::vector<bool> out;
    for (const Row& row : rows())
        out.push_back(filter.matches([&](int field) { return row.at(static_cast<size_t>(field)); }));
    return out;
}

} // namespace

void checkFilterExpression(std::string_view input) {
    Parsed parsed = parse(input);
    if (!parsed.filter)
        return;
    const std::vector<bool> passes = passing(*parsed.filter);

    Parsed negated = parse("NOT (" + std::string(input) + ")");
    if (!negated.filter) {
        // The two levels added may pass the bound that the text itself kept.
        require(negated.error.find("nest deeper than") != std::string::npos,
                "the text parses but NOT (text) does not: " + negated.error);
        return;
    }
    std::vector<bool> opposite = passing(*negated.filter);
    for (size_t i = 0; i < passes.size(); ++i)
        require(opposite[i] == !passes[i], "NOT (text) agrees with the text on row " + std::to_string(i + 1));
}

} // namespace docreg::test
