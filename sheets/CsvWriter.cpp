// CSV fields, quoting and lines.
#include "sheets/CsvWriter.h"

#include "sheets/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace docreg {
namespace {

constexpr char kSeparator = ';';
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kWriteBuffer = 1 << 20;
// Lines gathered into pieces of this size before the stream takes them, one call instead of one a row.
constexpr size_t kLinesPiece = 1 << 16;

constexpr char kQuotedBy[] = {kSeparator, '"', '\r', '\n', '\0'};

/// Whether the field needs quotes; `text` must be followed by a terminating zero, as a std::string's text is, for the
/// C library's vectorised scan.
bool needsQuotes(std::string_view text) {
    for (size_t at = 0; (at += std::strcspn(text.data() + at, kQuotedBy)) < text.size(); ++at)
        if (text[at] != '\0')
            return true;
    return false;
}

/// Quotes the field at the end of the line being built, from `start`, where it must be.
void appendField(std::string& line, size_t start) {
    std::string_view field(line.data() + start, line.size() - start);
    if (!needsQuotes(field))
        return;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    line.replace(start, std::string::npos, quoted);
}

} // namespace

int64_t writeCsv(Report& report, std::ostream& out) {
    out << kByteOrderMark;
    std::string line;
    for (size_t i = 0; i < report.columns.size(); ++i) {
        if (i)
            line += kSeparator;
        size_t start = line.size();
        line += report.columns[i].title;
        appendField(line, start);
    }
    out << line << kLineEnd;
    int64_t rows = 0;
    std::vector<Value> row;
    line.clear();
    while (report.rows->next(row)) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                line += kSeparator;
            size_t start = line.size();
            appendReportCellText(line, row[i], report.columns[i].kind, report.dates);
            appendField(line, start);
        }
        line += kLineEnd;
        ++rows;
        if (line.size() >= kLinesPiece) {
            out.write(line.data(), static_cast<std::streamsize>(line.size()));
            line.clear();
        }
    }
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    return rows;
}

int64_t writeCsvFile(Report& report, const std::filesystem::path& file) {
    OutputFile output(file);
    // A register of a million rows goes out in pieces of a megabyte, not of the stream's default few kilobytes,
    // each a call of the system.
    std::vector<char> buffer(kWriteBuffer);
    std::ofstream out;
    out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.open(output.temporary(), std::ios::binary);
    if (!out)
        failWriting(file, std::strerror(errno));
    int64_t rows = writeCsv(report, out);
    out.close();
    if (!out)
        failWriting(file, std::strerror(errno));
    output.commit();
    return rows;
}

} // namespace docreg
