// Column widths and padding of the text table.
#include "sheets/TextTable.h"

#include "db/Text.h"

#include <algorithm>
#include <sstream>

namespace docreg {
namespace {

// Measures all cells before printing any: each value is turned into text once and kept, while its
// column's width grows to the longest title or value. The title row, the dash rule and the rows
// then go through one line writer, so they line up.
constexpr const char* kGap = "  ";

void writePadded(std::ostream& out, const std::string& text, size_t width, bool right) {
    // The min keeps the unsigned subtraction from wrapping when the text is longer than the width:
    // width 0 gives no padding.
    std::string padding(width - std::min(width, utf8Length(text)), ' ');
    if (right)
        out << padding << text;
    else
        out << text << padding;
}

} // namespace

void writeTextTable(const ReportTable& table, std::ostream& out) {
    out << table.title << "\n\n";

    size_t columns = table.columns.size();
    std::vector<std::vector<std::string>> cells;
    cells.reserve(table.rows.size());
    std::vector<size_t> widths(columns);
    for (size_t i = 0; i < columns; ++i)
        widths[i] = utf8Length(table.columns[i].title);
    for (const auto& row : table.rows) {
        auto& texts = cells.emplace_back();
        // Each row must hold at least as many cells as there are columns.
        for (size_t i = 0; i < columns; ++i) {
            texts.push_back(reportCellText(row[i], table.columns[i].kind, table.dates));
            widths[i] = std::max(widths[i], utf8Length(texts.back()));
        }
    }

    auto writeLine = [&](auto cellOf) {
        std::ostringstream line;
        for (size_t i = 0; i < columns; ++i) {
            if (i)
                line << kGap;
            bool last = i + 1 == columns;
            bool right = table.columns[i].kind == ReportCellKind::Integer;
            // A left-aligned last column gets width 0 and so no padding, but numbers there still
            // need theirs in front.
            writePadded(line, cellOf(i), last && !right ? 0 : widths[i], right);
        }
        // No trailing blanks after the last column, nor where the last cells are empty.
        std::string text = line.str();
        // For a line of blanks only, npos + 1 is 0 and the whole line is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        out << text << "\n";
    };
    writeLine([&](size_t i) { return table.columns[i].title; });
    writeLine([&](size_t i) { return std::string(widths[i], '-'); });
    for (const auto& row : cells)
        writeLine([&](size_t i) { return row[i]; });
}

} // namespace docreg
