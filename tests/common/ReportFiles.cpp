// Report files read back with the system's unzip and poppler.
#include "tests/common/ReportFiles.h"

#include "tests/common/ProgramRun.h"

#include "tests/common/TestDatabase.h"

#include <gtest/gtest.h>

#include <regex>

namespace docreg::test {

// Turns report files back into text and rows: XLSX and PDF files go through external programs
// started with runProgram, while CSV is parsed here byte by byte. xlsxRows gets the sheet's XML
// from zipMember, narrows it from row to cell to value with regular expressions and decodes the
// entities last. A failed program is noted as a non-fatal test failure, so the functions carry on
// and return what they have.
std::string zipMember(const std::filesystem::path& file, const std::string& member) {
    ProgramRun run = runProgram({"/usr/bin/unzip", "-p", file.string(), member});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

namespace {

std::string xmlText(std::string text) {
    // "&amp;" must stay last: "&amp;lt;" stands for the text "&lt;", and decoding the ampersand
    // first would turn it into "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), character);
    return text;
}

// Letters count as digits from A = 1 to Z = 26, and the result is made zero-based: "A" gives 0,
// "AB" gives 1 * 26 + 2 - 1 = 27. An empty text would wrap around, but the cell pattern requires
// at least one letter.
size_t columnOfLetters(const std::string& letters) {
    size_t column = 0;
    for (char letter : letters)
        column = column * 26 + static_cast<size_t>(letter - 'A' + 1);
    return column - 1;
}

} // namespace

std::vector<std::vector<std::string>> xlsxRows(const std::filesystem::path& file) {
    const std::string sheet = zipMember(file, "xl/worksheets/sheet1.xml");
    static const std::regex row(R"re(<row r="([0-9]+)"[^>]*>(.*?)</row>)re");
    // The "/>" branch handles an empty cell. Without it the match would run on from such a cell to
    // the next "</c>" and swallow its neighbour.
    static const std::regex cell(R"re(<c r="([A-Z]+)[0-9]+"[^>]*?(?:/>|>(.*?)</c>))re");
    static const std::regex text(R"re(<t[^>]*>(.*?)</t>)re");
    static const std::regex value(R"re(<v>(.*?)</v>)re");
    std::vector<std::vector<std::string>> rows;
    for (std::sregex_iterator r(sheet.begin(), sheet.end(), row), end; r != end; ++r) {
        size_t number = std::stoul((*r)[1]);
        // Rows are placed by their own number, not by their order: with only rows 1 and 4 in the
        // sheet, rows 2 and 3 come back empty. The maximum keeps rows already read.
        rows.resize(std::max(rows.size(), number));
        std::vector<std::string>& cells = rows[number - 1];
        const std::string content = (*r)[2];
        for (std::sregex_iterator c(content.begin(), content.end(), cell); c != end; ++c) {
            size_t column = columnOfLetters((*c)[1]);
            cells.resize(std::max(cells.size(), column + 1));
            const std::string inner = (*c)[2];
            std::smatch found;
            if (std::regex_search(inner, found, text) || std::regex_search(inner, found, value))
                cells[column] = xmlText(found[1]);
        }
    }
    return rows;
}

std::vector<std::vector<std::string>> csvRows(const std::filesystem::path& file) {
    std::string bytes = fileBytes(file);
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_TRUE(bytes.starts_with(bom)) << file;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = bytes.starts_with(bom) ? bom.size() : 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote, and the second is skipped:
            // "a""b" in the file reads as a"b. Semicolons and line breaks in quotes are kept as
            // text.
            if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"')
                fields.back() += bytes[++i];
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            fields.emplace_back();
        } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            // A row is added only at its CRLF. The next one starts with one empty field again,
            // because a line has one field more than it has separators: a;;b gives three.
            rows.push_back(std::move(fields));
            fields.assign(1, std::string());
            ++i;
        } else {
            fields.back() += c;
        }
    }
    EXPECT_FALSE(quoted) << "a quote left open in " << file;
    return rows;
}

std::string pdfText(const std::filesystem::path& file, int page) {
    std::vector<std::string> arguments = {"/usr/bin/pdftotext", "-layout"};
    // The same number as first and last page limits the output to that page; 0 leaves both options
    // out.
    if (page > 0)
        arguments.insert(arguments.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    arguments.insert(arguments.end(), {file.string(), "-"});
    ProgramRun run = runProgram(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

} // namespace docreg::test
