// What a dataset shows, row by row as text.
#include "tests/common/ShownRows.h"

namespace docreg::test {

// Flattens a dataset into one line per shown row, so that a single comparison of string lists
// covers every field.
std::string valueText(const Value& value) {
    if (value.isNull())
        return "-";
    return value.isInteger() ? std::to_string(value.asInteger()) : value.asText();
}

std::vector<std::string> shownRows(const Dataset& dataset) {
    std::vector<std::string> rows;
    // active() is tested first, so a closed dataset gives an empty list without being asked for
    // its rows.
    for (int row = 0; dataset.active() && row < dataset.displayRowCount(); ++row) {
        std::string line;
        for (int field = 0; field < dataset.fieldCount(); ++field)
            line += (field ? "|" : "") + valueText(dataset.displayValue(row, field));
        rows.push_back(line);
    }
    return rows;
}

} // namespace docreg::test
